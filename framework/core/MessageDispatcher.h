// MessageDispatcher: delivers numbered messages to registered receivers, at
// once or after a delay on the real-time clock (seconds since start-up).
//
// Receivers register a DelegateReceiveMsg for a message number in a context.
// A registration in any context other than 0 is also made in the default
// context 0, so a message dispatched into context 0 reaches every receiver
// of its number, while one dispatched into another context reaches only that
// context's receivers. Receivers of one number are called in registration
// order. A message dispatched into a missing context (other than 0) is dropped.
//
// Delayed messages are delivered by DispatchDelayMessage (the application
// controller calls it once per frame) in the first call at or after their
// due time, earliest due first (equal due times in sending order).
//
// Re-entrancy: a receiver may register, unregister (itself included) and
// dispatch. Delivery walks a snapshot of the receivers present when it
// began (kept in reused buffers, one per nesting depth); a receiver removed
// meanwhile is skipped. Immediate messages sent by a receiver are delivered
// at once, inside it; delayed ones sent while any delivery runs wait in
// m_ltDelayAddDelegrams until the end of the next delayed-delivery step.
// Fan-out is bounded: immediate deliveries nest at most
// CONST_MAX_DELIVERY_DEPTH deep, and one outermost delivery (an immediate
// dispatch from outside any receiver, or one delayed message) makes at most
// CONST_MAX_DELIVERIES receiver calls, its nested ones included. What goes
// beyond is refused, with one log line per outermost delivery, so receivers
// that send their own message again cannot multiply without end.
// A receiver that throws is caught and logged (LogUtils::LogException); the
// others still receive the message, and the records are removed and pooled
// exactly once. A DispatchDelayMessage called from inside a delayed-delivery
// step does nothing (the outer step is still walking its messages).
//
// Ownership: records (Delegram, Contex) come from their pools and go back
// after use. Callback identity: see framework/core/Delegate.h.
// Thread rule: main thread only. An immediate dispatch to registered
// receivers allocates nothing once the pools and buffers are warm.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "framework/core/Delegate.h"
#include "framework/core/ObjectRef.h"
#include "framework/core/Singleton.h"
#include "framework/util/ObjectPool.h"

namespace Engine::Framework {

// Message numbers the framework reserves.
enum class EDispatcherEngineMsg : int {
    DMsg_Engine_Start = 0,
    DMsg_Engine_Bi_Network_Error = 1,
    DMsg_Engine_Login_Responsen = 2,
    DMsg_Engine_OffLine_Responsen = 3,
    DMsg_Engine_Attribution_Conversion_Data_Succ = 4,
    DMsg_Engine_Attribution_Conversion_Data_Fail = 5,
    DMsg_Engine_Attribution_AppOpenAttribution_Data_Succ = 6,
    DMsg_Engine_Attribution_AppOpenAttribution_Data_Fail = 7,
    DMsg_Engine_End = 999,
};

// (msgId, value parameter or none, object parameter or none).
using DelegateReceiveMsg =
    Delegate<void(int msgId, const ObjectRef& valueType, const ObjectRef& objectPara)>;

// One message record (pooled). It carries one of the two parameters.
class Delegram {
public:
    int ContexId() const { return _contexId; }
    int MsgNo() const { return m_nMsgNo; }
    double DelayTime() const { return m_fDelayTime; }
    const ObjectRef& ValuePara() const { return m_aValuePara; }
    const ObjectRef& ObjPara() const { return m_aObjPara; }
    void Dispose();

private:
    friend class MessageDispatcher;
    int _contexId = 0;
    int m_nMsgNo = 0;
    // Seconds since start-up, or 0 or less for an immediate message. Double:
    // a float would lose sub-frame precision after a few days of uptime.
    double m_fDelayTime = 0.0;
    ObjectRef m_aValuePara;
    ObjectRef m_aObjPara;
};

// One receiver context (pooled).
class Contex {
public:
    // One registration; shared with the snapshots of deliveries in progress,
    // which skip it once it is removed.
    struct Receiver {
        DelegateReceiveMsg dl;
        bool bRemoved = false;
    };
    using ReceiverList = std::vector<std::shared_ptr<Receiver>>;

    int ContexId() const { return _contexId; }
    void Dispose();

private:
    friend class MessageDispatcher;
    int _contexId = 0;
    std::map<int, ReceiverList> m_dictMsgRecv;
};

class MessageDispatcher : public Singleton<MessageDispatcher> {
public:
    static constexpr int DEFAULT_CONTEX_ID = 0;

    void AddContex(int id);
    // Context 0 is never removed.
    void RemoveContex(int id);
    // An empty delegate is ignored.
    void RegisterMsgCallback(int nNo, DelegateReceiveMsg dl, int contexId = DEFAULT_CONTEX_ID);
    // Removes the latest registration equal to `dl` (and its copy in context 0).
    void UnRegisterMsgCallback(int nNo, const DelegateReceiveMsg& dl,
                               int contexId = DEFAULT_CONTEX_ID);

    // With an object parameter (ObjectRef, a pointer, or a text, which is boxed).
    // fDelay: seconds; 0 or less delivers before returning.
    void DispatchMessage(int nNo, ObjectRef objPara, float fDelay = 0.0f,
                         int contexId = DEFAULT_CONTEX_ID);
    // nullptr, or a null text, is no object parameter at all (not an empty text).
    void DispatchMessage(int nNo, std::nullptr_t, float fDelay = 0.0f,
                         int contexId = DEFAULT_CONTEX_ID) {
        DispatchMessage(nNo, ObjectRef(), fDelay, contexId);
    }
    void DispatchMessage(int nNo, const char* text, float fDelay = 0.0f,
                         int contexId = DEFAULT_CONTEX_ID) {
        DispatchMessage(nNo, text != nullptr ? ObjectRef::Box(text) : ObjectRef(), fDelay,
                        contexId);
    }
    void DispatchMessage(int nNo, std::string text, float fDelay = 0.0f,
                         int contexId = DEFAULT_CONTEX_ID) {
        DispatchMessage(nNo, ObjectRef::Box(std::move(text)), fDelay, contexId);
    }
    // With a value parameter: any other type, boxed (numbers, enums, plain records).
    template <typename T>
    requires(
        !std::is_convertible_v<T, ObjectRef> &&
        !std::is_convertible_v<T, std::string_view>) void DispatchMessage(int nNo, T valuePara,
                                                                          float fDelay = 0.0f,
                                                                          int contexId =
                                                                              DEFAULT_CONTEX_ID) {
        Send(nNo, ObjectRef::Box(std::move(valuePara)), nullptr, fDelay, contexId);
    }
    void DispatchDelayMessage();

    static constexpr int CONST_MAX_DELIVERY_DEPTH = 32;
    static constexpr int CONST_MAX_DELIVERIES = 10000;

    bool HasContex(int id) const { return _contexs.count(id) != 0; }
    std::size_t DelayedCount() const {
        return m_ltDelayDelegrams.size() + m_ltDelayAddDelegrams.size();
    }

protected:
    void OnInit() override;

private:
    friend class Singleton<MessageDispatcher>;
    friend class rt::NoDestructor<MessageDispatcher>;
    MessageDispatcher();

    void Send(int nNo, ObjectRef valuePara, ObjectRef objPara, float fDelay, int contexId);
    void Deliver(std::unique_ptr<Delegram> record);
    // False (logged once per outermost delivery) when a receiver call would
    // pass the fan-out bounds.
    bool MayDeliver(int nNo, bool nested);
    void SortIn(std::unique_ptr<Delegram> record);
    void RemoveFrom(Contex& contex, int nNo, const DelegateReceiveMsg& dl);
    void DropContex(std::map<int, std::unique_ptr<Contex>>::iterator it);
    double Now() const;

    ObjectPool<Delegram>& m_DelgramPool;
    ObjectPool<Contex>& m_ContextPool;
    std::map<int, std::unique_ptr<Contex>> _contexs;
    std::vector<std::unique_ptr<Delegram>> m_ltDelayDelegrams;     // by due time, earliest first
    std::vector<std::unique_ptr<Delegram>> m_ltDelayAddDelegrams;  // sent during a delivery
    std::vector<std::unique_ptr<Delegram>> m_ltDue;                // scratch of one delayed step
    // One reused snapshot buffer per delivery depth.
    std::deque<Contex::ReceiverList>
        m_snapshots;            // deque: a deeper level never moves a shallower one
    int m_nDispatchDepth = 0;   // deliveries in progress (nested ones included)
    int m_nDeliverNesting = 0;  // Deliver calls in progress
    int m_nDeliveries = 0;      // receiver calls of the outermost Deliver in progress
    bool m_bRefusalLogged = false;
    bool m_bDelayStep = false;  // DispatchDelayMessage in progress
};

}  // namespace Engine::Framework
