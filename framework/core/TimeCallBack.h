// TimeCallBack: the framework's one scheduler for delayed and time-driven
// work on the main thread. A caller starts a callback with a Begin...
// operation, naming a target (the owner key used to find and cancel it), a
// duration and a delegate; StopAllSelf(target) cancels everything it owns.
//
// All operations are static. Behind them stands one scheduler, a component
// on the persistent scene object "ActionCallBackObj" created on first use.
// Its per-frame update runs while callbacks are live and switches itself off
// when the list is empty, so an idle scheduler costs nothing per frame; the
// next start switches it on and measures the next delta from that start.
//
// Clocks: end times are TimeTools::TickCount milliseconds (due when the tick
// count has reached the end time); the factor and consumed-time kinds advance
// by the real-time delta (seconds) between ticks. One tick reads the runtime
// clock once.
//
// A tick handles only the callbacks live when it began: one started by a
// delegate is first examined at the next tick; one stopped meanwhile is
// removed at its turn without Finish. A delegate that throws is caught and
// logged (LogUtils::LogException) and the tick goes on; a once-style or
// every-frame callback whose finishing delegate threw is still finished and
// dropped. Release from inside a delegate calls no further delegate.
//
// Ownership: the scheduler owns every info from its start until it is back
// in its kind's pool. Callers see infos only through CallBackInfoRef, a
// non-owning handle that reads empty once the info finished, was removed,
// was reused for another callback or the scheduler was released.
//
// Thread rule: main thread only. A warm tick allocates nothing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/core/ObjectRef.h"
#include "framework/util/ObjectPool.h"
#include "runtime/Component.h"
#include "runtime/GameObject.h"

namespace Engine::Framework {

class TimeCallBack : public rt::Component {
public:
    RT_TYPE_NAME("Engine.Framework.TimeCallBack")

    static constexpr float CONST_TOTAL_CONSUME_FINISH_TIME = 10000.0f;  // seconds of real time
    static constexpr int CONST_POOL_CAPACITY = 20;

    enum E_Style { E_Style_Once = 0, E_Style_Repeat = 1, E_Style_EveryFrame = 2 };

    enum E_CallBackInfoType {
        E_NormalCallBack = 1,
        E_FactorCallBack = 2,
        E_ValueFromToForFactor = 3,
        E_ValueFromToForFactotNoCalculate = 4,
        E_ParamCallBack = 5,
        E_HowManyFramesAfterCallBack = 6,
        E_TotalConsumeTimeCallBack = 7,
    };

    // Maps a factor in [0, 1] to the value handed on; empty means none.
    using AnimationCurve = std::function<float(float)>;

    class CCallBackInfo;

private:
    struct CallBackSlot;  // one live info as the tick's scan sees it (defined below)

public:
    // A non-owning handle to a live info; empty once that use of the info ended.
    class CallBackInfoRef {
    public:
        CallBackInfoRef() = default;
        explicit CallBackInfoRef(CCallBackInfo* info);
        // The info, or nullptr once it finished, was removed, reused or released.
        CCallBackInfo* Get() const;
        explicit operator bool() const { return Get() != nullptr; }
        // REQUIRES: Get() != nullptr.
        CCallBackInfo* operator->() const { return Get(); }

    private:
        CCallBackInfo* m_info = nullptr;
        std::weak_ptr<const std::uint64_t> m_serialCell;
        std::uint64_t m_nSerial = 0;
    };

    using DelegateNormalCallBack = std::function<void(const ObjectRef& iTarget)>;
    using DelegateFactorCallBack = std::function<void(const ObjectRef& iTarget, float fFactor)>;
    using DelegateValueFromToForFactorChangeCallBack =
        std::function<void(const ObjectRef& iTarget, float fNowValue, float fNowFactor)>;
    using DelegateValueFromToForFactorNoCalculateCallBack =
        std::function<void(const ObjectRef& iTarget, const ObjectRef& objFrom,
                           const ObjectRef& objTo, float fNowFactor)>;
    using DelegateParamCallBack =
        std::function<void(const ObjectRef& iTarget, const ObjectRef& objParam)>;
    using DelegateHowManyFramesAfterCallBack = std::function<void(const ObjectRef& iTarget)>;
    using DelegateTotalConsumeTimeCallBack = std::function<void(
        const CallBackInfoRef& aTime, const ObjectRef& iTarget, float fTotalConsumeTime)>;

    // Base of the seven kinds. Durations in seconds, end times in tick-count ms.
    //
    // What the scan reads for every info (end time, style, removal mark) lives
    // in the info's slot of the live list, not in the info: the scan walks one
    // contiguous array and touches an info only when it is called or its kind
    // has its own per-tick work. The accessors below read that slot while the
    // info is live; a finished info reads end time 0, style once, no mark.
    class CCallBackInfo {
    public:
        // timeOnly: the kind keeps the base OnTick (nothing) and CheckFinish (the
        // end time), so the scan decides from the slot alone. The pool needs the
        // default; every kind names its own type.
        explicit CCallBackInfo(E_CallBackInfoType type = E_NormalCallBack, bool timeOnly = false);
        CCallBackInfo(const CCallBackInfo&) = delete;
        CCallBackInfo& operator=(const CCallBackInfo&) = delete;
        virtual ~CCallBackInfo() = default;

        // Clears the kind's fields and the removal mark; handles read empty afterwards.
        virtual void Dispose();
        virtual E_CallBackInfoType CallBackType() const { return E_NormalCallBack; }
        virtual void OnTick(float /*fRealDelta*/) {}
        virtual void CallBack(bool /*bFinish*/) {}
        // nNowTick: the tick's one reading of the tick count.
        virtual bool CheckFinish(std::int64_t nNowTick, float /*fRealDelta*/) const {
            return nNowTick >= nEndTime();
        }
        virtual void Finish() { CallBack(true); }

        // The tick's bookkeeping; true when the info is to finish now. REQUIRES: live.
        bool TickCheckFinish(std::int64_t nNowTick, float fRealDelta, bool& bNeedCallBack);
        // Marks the info; it is removed at the next tick without Finish.
        void Stop();
        bool WaitForRemove() const;
        // Tick count (ms) at which the info is next due.
        std::int64_t nEndTime() const;
        E_Style eStyle() const;
        // Seconds left until the end time; negative once it has passed.
        float fSurplus() const;
        float fDuration() const { return m_fDuration; }
        // Stores the duration and restarts the end time from now.
        void fDuration(float value);

        float m_fDuration = 0.0f;  // seconds (the period for the repeating style)

    private:
        friend class TimeCallBack;
        friend class CallBackInfoRef;
        static constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;
        // The slot while live; nullptr once finished, removed or back in the pool.
        CallBackSlot* Slot() const;

        TimeCallBack* m_owner = nullptr;  // the scheduler whose pools own this info
        std::uint32_t m_nSlot = kNoSlot;  // index in m_owner->m_ltCallBack while live
        const E_CallBackInfoType m_eType;
        const bool m_bTimeOnly;
        bool m_bDone = false;  // finished in this tick, waiting to go back to the pool

    public:
        ObjectRef iTarget;

    private:
        // Non-zero while the info is live; a fresh value for every use, so handles
        // to an earlier use read empty. Shared so handles outlive the info safely.
        std::shared_ptr<std::uint64_t> m_serialCell;
    };

    class CNormalCallBackInfo final : public CCallBackInfo {
    public:
        CNormalCallBackInfo() : CCallBackInfo(E_NormalCallBack, true) {}
        void Dispose() override;
        E_CallBackInfoType CallBackType() const override { return E_NormalCallBack; }
        void CallBack(bool bFinish) override;
        DelegateNormalCallBack EventNormalCallBack;
    };

    // Shared by the three factor kinds: advance by the real delta, shape by the curve.
    class CFactorCallBackBase : public CCallBackInfo {
    public:
        explicit CFactorCallBackBase(E_CallBackInfoType type) : CCallBackInfo(type) {}
        void Dispose() override;
        void OnTick(float fRealDelta) override;
        void Finish() override;
        // The factor clamped to [0, 1], then through the curve if there is one.
        float Sample(float factor) const;
        float fFactor = 0.0f;
        AnimationCurve animationCurve;
    };

    class CFactorCallBack final : public CFactorCallBackBase {
    public:
        CFactorCallBack() : CFactorCallBackBase(E_FactorCallBack) {}
        void Dispose() override;
        E_CallBackInfoType CallBackType() const override { return E_FactorCallBack; }
        void CallBack(bool bFinish) override;
        DelegateFactorCallBack EventFactorCallBack;
    };

    class CValueFromToForFactorChangeCallBack final : public CFactorCallBackBase {
    public:
        CValueFromToForFactorChangeCallBack() : CFactorCallBackBase(E_ValueFromToForFactor) {}
        void Dispose() override;
        E_CallBackInfoType CallBackType() const override { return E_ValueFromToForFactor; }
        void OnTick(float fRealDelta) override;
        void CallBack(bool bFinish) override;
        float fFrom = 0.0f;
        float fTo = 0.0f;
        DelegateValueFromToForFactorChangeCallBack EventValueFromToForFactorChangeCallBack;

    private:
        float fCur = 0.0f;  // the value of the last tick; Finish does not recompute it
    };

    class CValueFromToForFactorNoCalculateCallBack final : public CFactorCallBackBase {
    public:
        CValueFromToForFactorNoCalculateCallBack()
            : CFactorCallBackBase(E_ValueFromToForFactotNoCalculate) {}
        void Dispose() override;
        E_CallBackInfoType CallBackType() const override {
            return E_ValueFromToForFactotNoCalculate;
        }
        void CallBack(bool bFinish) override;
        ObjectRef objFrom;
        ObjectRef objTo;
        DelegateValueFromToForFactorNoCalculateCallBack
            EventValueFromToForFactorNoCalculateCallBack;
    };

    class CParamCallBack final : public CCallBackInfo {
    public:
        CParamCallBack() : CCallBackInfo(E_ParamCallBack, true) {}
        void Dispose() override;
        E_CallBackInfoType CallBackType() const override { return E_ParamCallBack; }
        // The finishing call drops the delegate afterwards.
        void CallBack(bool bFinish) override;
        ObjectRef objParam;
        DelegateParamCallBack EventParamCallBack;
    };

    class CHowManyFramesAfterCallBack final : public CCallBackInfo {
    public:
        CHowManyFramesAfterCallBack() : CCallBackInfo(E_HowManyFramesAfterCallBack) {}
        void Dispose() override;
        E_CallBackInfoType CallBackType() const override { return E_HowManyFramesAfterCallBack; }
        void OnTick(float fRealDelta) override;
        bool CheckFinish(std::int64_t nNowTick, float fRealDelta) const override;
        void CallBack(bool bFinish) override;
        int nHowManyFramesAfter = 0;
        DelegateHowManyFramesAfterCallBack EventHowManyFramesAfterCallBack;
    };

    class CTotalConsumeTimeCallBack final : public CCallBackInfo {
    public:
        CTotalConsumeTimeCallBack() : CCallBackInfo(E_TotalConsumeTimeCallBack) {}
        void Dispose() override;
        E_CallBackInfoType CallBackType() const override { return E_TotalConsumeTimeCallBack; }
        void OnTick(float fRealDelta) override;
        bool CheckFinish(std::int64_t nNowTick, float fRealDelta) const override;
        void CallBack(bool bFinish) override;
        ObjectRef objParam;              // kept for callers; the scheduler never reads it
        float fTotalConsumeTime = 0.0f;  // seconds of real time accumulated
        DelegateTotalConsumeTimeCallBack EventTotalConsumeTimeCallBack;
    };

    // --- the static operations ---
    static void BeginForNormalCallBack(ObjectRef iTarget, float fDuration,
                                       DelegateNormalCallBack NormalCallBack,
                                       E_Style eStyle = E_Style_Once);
    static void BeginForFactorCallBack(ObjectRef iTarget, float fDuration,
                                       DelegateFactorCallBack FactorCallBack,
                                       AnimationCurve animationCurve = {});
    static void BeginValueFromToForFactorChangeCallBack(
        ObjectRef iTarget, float fDuration, float fFromValue, float fToValue,
        DelegateValueFromToForFactorChangeCallBack ValueFromToForFactorChangeCallBack,
        AnimationCurve animationCurve = {});
    static void BeginValueFromToForFactorNoCalculateCallBack(
        ObjectRef iTarget, float fDuration, ObjectRef objFromValue, ObjectRef objToValue,
        DelegateValueFromToForFactorNoCalculateCallBack callback,
        AnimationCurve animationCurve = {});
    static void BeginForParamCallBack(ObjectRef iTarget, float fDuration, ObjectRef objParam,
                                      DelegateParamCallBack ParamCallBack,
                                      E_Style eStyle = E_Style_Once);
    static void BeginForHowManyFramesAfterCallBack(
        ObjectRef iTarget, int nHowManyFramesAfter,
        DelegateHowManyFramesAfterCallBack HowManyFramesAfterCallBack);
    static void BeginOrUpdateTargetForTotalConsumeTimeCallBack(
        ObjectRef iTarget, float fNewSurplusTime,
        DelegateTotalConsumeTimeCallBack TotalConsumeTimeCallBack);
    static void BeginForTotalConsumeTimeCallBack(
        ObjectRef iTarget, DelegateTotalConsumeTimeCallBack TotalConsumeTimeCallBack,
        E_Style eStyle);

    // Marks every live info whose target equals iTarget by value-aware equality.
    static void StopAllSelf(const ObjectRef& iTarget);
    // Marks, in one pass, every live info whose target `owned` accepts: an
    // owner with many targets stops them all without a pass for each.
    static void StopAllOwned(const std::function<bool(const ObjectRef& iTarget)>& owned);
    // The first info in start order whose target is the very same object (marked ones included).
    static CallBackInfoRef GetCallBackInfoByTarget(const ObjectRef& iTarget);
    // Destroys the holder, the scheduler, its callbacks (none is called) and its pools.
    static void Release();
    static TimeCallBack& ActionComponent();
    static rt::GameObject& ActionCallBackObj();
    // Whether the holder exists now (no creation).
    static bool HasInstance();

    // Live callbacks, marked ones included.
    std::size_t LiveCount() const { return m_ltCallBack.size(); }

    float fDt = 0.0f;  // seconds: the last tick's delta

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    static TimeCallBack* Existing();
    // Step 1 of every start: switch on, resetting the time base when idle.
    void Wake();
    template <typename Kind>
    Kind& StartInfo(E_CallBackInfoType type, const char* poolName, ObjectRef iTarget,
                    float fDuration, E_Style eStyle);
    ObjectPool<CCallBackInfo>& Pool(E_CallBackInfoType type, const char* poolName);
    void Tick();
    void ReturnFinished();
    // The scan's step for a kind with its own OnTick or CheckFinish (slot i).
    void ScanOwnTick(std::size_t i, std::int64_t nowTick, float delta);
    // CallBack(false), without the virtual call for the plain kind.
    static void CallBackNotFinishing(CCallBackInfo& info);
    template <typename Fn>
    static void CallGuarded(Fn&& fn);

    static inline TimeCallBack* m_aActionComponent = nullptr;  // owned by its scene object

    // One live info with what every tick reads, kept next to the owning pointer
    // so the scan stays in one contiguous array (24 bytes per info).
    struct CallBackSlot {
        std::unique_ptr<CCallBackInfo> info;
        std::int64_t nEndTime = 0;  // tick count, ms
        E_Style eStyle = E_Style_Once;
        bool bTimeOnly = false;       // the kind's copy: the scan needs nothing else
        bool bWaitForRemove = false;  // Stop's mark
    };

    // The decision of TickCheckFinish once it is known whether the info is due.
    static bool SettleDue(CallBackSlot& slot, bool due, std::int64_t nNowTick, bool& bNeedCallBack);

    std::vector<CallBackSlot> m_ltCallBack;                // live, in start order
    std::vector<CCallBackInfo*> m_ltFinish;                // scratch of one tick
    std::vector<CCallBackInfo*> m_ltNeedCallBack;          // scratch of one tick
    std::vector<std::unique_ptr<CCallBackInfo>> m_ltDone;  // scratch: on the way to the pools
    double m_fRealTime = 0.0;   // seconds: real time of the last tick, or of the waking start
    float m_fRealDelta = 0.0f;  // seconds
    bool m_bReleased = false;   // Release ran: no delegate of this scheduler is called again
    // One pool per kind, indexed by E_CallBackInfoType, created on first need.
    std::array<std::unique_ptr<ObjectPool<CCallBackInfo>>, 8> TimeCallPools;
};

}  // namespace Engine::Framework
