// Delegate<R(Args...)>: a callback with an identity, so that a registration
// can later be removed by naming the same callback again (std::function has
// no equality). See docs/objects.md.
//
// Two kinds of identity:
// - Delegate::Bind(target, &Class::Member): the pair (target object, member
//   function). Binding the same pair again yields an equal delegate, so a
//   receiver may unregister without keeping the delegate it registered.
// - Delegate(callable): any other callable gets a fresh identity at
//   construction; copies of that delegate share it. Keep the delegate (or a
//   copy) to unregister it.
// The empty delegate equals only other empty delegates.
//
// Thread rule: a value; copies are independent. Invoking a bound delegate
// REQUIRES its target to be alive.
#pragma once

#include <array>
#include <atomic>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>

namespace Engine::Framework {

template <typename Signature>
class Delegate;

template <typename R, typename... Args>
class Delegate<R(Args...)> {
public:
    Delegate() = default;
    Delegate(std::nullptr_t) {}  // NOLINT: implicit, the empty delegate

    template <typename F>
    requires(std::invocable<F&, Args...> && !std::same_as<std::decay_t<F>, Delegate> &&
             !std::same_as<std::decay_t<F>, std::nullptr_t>)
        Delegate(F callable)  // NOLINT: implicit, like assigning a lambda to a delegate
        : m_function(std::move(callable)) {
        if (m_function) {
            m_key.serial = NextSerial();
        }
    }

    template <typename T, typename Member>
    requires std::is_member_function_pointer_v<Member>
    static Delegate Bind(T* target, Member member) {
        Delegate d;
        if (target == nullptr || member == nullptr) {
            return d;
        }
        d.m_function = [target, member](Args... args) -> R {
            return (target->*member)(std::forward<Args>(args)...);
        };
        d.m_key.target = target;
        static_assert(sizeof(Member) <= sizeof(d.m_key.member), "member pointer too large");
        std::memcpy(d.m_key.member.data(), &member, sizeof(Member));
        return d;
    }

    explicit operator bool() const { return static_cast<bool>(m_function); }
    R operator()(Args... args) const { return m_function(std::forward<Args>(args)...); }

    friend bool operator==(const Delegate& a, const Delegate& b) { return a.m_key == b.m_key; }

private:
    struct Key {
        std::uint64_t serial = 0;                               // lambdas and other callables
        const void* target = nullptr;                           // bound members
        std::array<unsigned char, 2 * sizeof(void*)> member{};  // the member pointer's bytes
        friend bool operator==(const Key&, const Key&) = default;
    };
    static std::uint64_t NextSerial() {
        static std::atomic<std::uint64_t> next{1};
        return next.fetch_add(1, std::memory_order_relaxed);
    }

    std::function<R(Args...)> m_function;
    Key m_key;
};

}  // namespace Engine::Framework
