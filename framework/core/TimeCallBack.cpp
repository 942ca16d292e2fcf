/*
 * Runs timed, per-frame and interpolated callbacks from one component that is created on demand on
 * its own persistent object. A Begin function takes an info from the pool of its kind, appends a
 * slot for it to m_ltCallBack and fills in the kind's own fields. Each tick scans the slots into a
 * call list and a finish list, then runs the delegates, and only then compacts the slots and
 * returns finished infos to their pools. A slot owns its info and the info knows its slot by
 * index, so whatever moves a slot must update m_nSlot. Stopping only marks the slot; the tick does
 * the removal.
 */
#include "framework/core/TimeCallBack.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/util/GameObjectCreator.h"
#include "framework/util/LogUtils.h"
#include "runtime/Engine.h"

namespace Engine::Framework {
namespace {

// The framework's tick count (TimeTools::TickCount): the runtime clock's milliseconds.
std::int64_t NowMs() {
    return rt::Engine::Get().clock().TickCountMs();
}

// Seconds to whole milliseconds, truncated toward zero; capped so that a tick
// count plus the result cannot overflow.
std::int64_t DurationMs(float seconds) {
    // Multiplied as double, so the product is not rounded to float precision: 0.7f is stored as
    // about 0.69999999, gives 699.99999 and truncates to 699 ms.
    const double ms = static_cast<double>(seconds) * 1000.0;
    constexpr double kCap = 1e15;  // about 31,700 years
    // NaN fails both comparisons and is handled below. Casting NaN or an out-of-range double to an
    // integer is undefined, so the cast stays inside this test.
    if (ms > -kCap && ms < kCap) {
        return static_cast<std::int64_t>(ms);  // the conversion truncates toward zero
    }
    if (std::isnan(ms)) {
        return 0;
    }
    return ms < 0.0 ? static_cast<std::int64_t>(-kCap) : static_cast<std::int64_t>(kCap);
}

std::uint64_t NextSerial() {
    static std::uint64_t serial = 0;  // main thread only
    // Counts from 1, because 0 in a serial cell means that the info is not in use.
    return ++serial;
}

}  // namespace

// ---------------------------------------------------------------- CallBackInfoRef

TimeCallBack::CallBackInfoRef::CallBackInfoRef(CCallBackInfo* info) : m_info(info) {
    // An info whose cell holds 0 is not running, so a reference made from it is empty from the
    // start.
    if (info != nullptr && *info->m_serialCell != 0) {
        m_serialCell = info->m_serialCell;
        m_nSerial = *info->m_serialCell;
    } else {
        m_info = nullptr;
    }
}

// Validates the reference before handing out the pointer. The weak cell expires when the info is
// deleted, and its number changes when the info is disposed or reused. A reference taken at serial
// 7 gives null once the cell reads 0, and still gives null when the same info runs again as serial
// 12.
TimeCallBack::CCallBackInfo* TimeCallBack::CallBackInfoRef::Get() const {
    const std::shared_ptr<const std::uint64_t> cell = m_serialCell.lock();
    if (!cell || *cell != m_nSerial) {
        return nullptr;
    }
    return m_info;
}

// ---------------------------------------------------------------- CCallBackInfo

TimeCallBack::CCallBackInfo::CCallBackInfo(E_CallBackInfoType type, bool timeOnly)
    : m_eType(type), m_bTimeOnly(timeOnly), m_serialCell(std::make_shared<std::uint64_t>(0)) {}

// Puts the shared fields back to their idle state before the info goes to its pool; the kinds call
// this first and then clear their own fields and delegate. Zeroing the serial cell is what turns
// outstanding CallBackInfoRefs into null.
void TimeCallBack::CCallBackInfo::Dispose() {
    iTarget = nullptr;
    m_fDuration = 0.0f;
    m_nSlot = kNoSlot;  // the mark, end time and style went with the slot
    m_bDone = false;
    *m_serialCell = 0;
}

TimeCallBack::CallBackSlot* TimeCallBack::CCallBackInfo::Slot() const {
    if (m_owner == nullptr || m_nSlot == kNoSlot) {
        return nullptr;
    }
    // Points into the list's own storage, so use it at once: starting a callback may move the
    // slots.
    return &m_owner->m_ltCallBack[m_nSlot];
}

void TimeCallBack::CCallBackInfo::Stop() {
    // Without a slot the info has already left the list and there is nothing to stop.
    if (CallBackSlot* slot = Slot()) {
        slot->bWaitForRemove = true;
    }
}

bool TimeCallBack::CCallBackInfo::WaitForRemove() const {
    const CallBackSlot* slot = Slot();
    return slot != nullptr && slot->bWaitForRemove;
}

std::int64_t TimeCallBack::CCallBackInfo::nEndTime() const {
    const CallBackSlot* slot = Slot();
    return slot != nullptr ? slot->nEndTime : 0;
}

TimeCallBack::E_Style TimeCallBack::CCallBackInfo::eStyle() const {
    const CallBackSlot* slot = Slot();
    return slot != nullptr ? slot->eStyle : E_Style_Once;
}

// Decides what a tick does with one slot. The result is true when the info is to finish;
// bNeedCallBack asks for an ordinary call instead. Before the due time only the every-frame style
// is called; at the due time a repeating slot is called and re-armed, and the other styles finish.
bool TimeCallBack::SettleDue(CallBackSlot& slot, bool due, std::int64_t nNowTick,
                             bool& bNeedCallBack) {
    if (!due) {
        bNeedCallBack = slot.eStyle == E_Style_EveryFrame;
        return false;
    }
    if (slot.eStyle != E_Style_Repeat) {
        bNeedCallBack = false;
        return true;
    }
    // The next period starts at this tick, not at the previous end time.
    bNeedCallBack = true;
    // With a 1000 ms period due at 5000 but ticked at 5030, the next end is 6030. A long stall
    // therefore gives one call, not a burst of missed ones.
    slot.nEndTime = nNowTick + DurationMs(slot.info->m_fDuration);
    return false;
}

bool TimeCallBack::CCallBackInfo::TickCheckFinish(std::int64_t nNowTick, float fRealDelta,
                                                  bool& bNeedCallBack) {
    bNeedCallBack = false;
    bool due = false;
    if (m_bTimeOnly) {
        due = nNowTick >= nEndTime();
    } else {
        OnTick(fRealDelta);  // may evaluate a curve: the slot is looked up afterwards
        due = CheckFinish(nNowTick, fRealDelta);
    }
    // Slot() cannot be null here: the info is being scanned, and slots leave the list only in
    // ReturnFinished, after the scan.
    return SettleDue(*Slot(), due, nNowTick, bNeedCallBack);
}

float TimeCallBack::CCallBackInfo::fSurplus() const {
    // Negative once the end time has passed. Without a slot the end time reads as 0, so the result
    // then says nothing about the callback.
    return static_cast<float>(nEndTime() - NowMs()) / 1000.0f;
}

// Restarts the countdown from now rather than from the original start: setting 2 s when 1.5 s have
// already run still leaves 2 s to go.
void TimeCallBack::CCallBackInfo::fDuration(float value) {
    m_fDuration = value;
    if (CallBackSlot* slot = Slot()) {
        slot->nEndTime = NowMs() + DurationMs(value);
    }
}

// ---------------------------------------------------------------- kinds

void TimeCallBack::CNormalCallBackInfo::Dispose() {
    CCallBackInfo::Dispose();
    EventNormalCallBack = nullptr;
}

void TimeCallBack::CNormalCallBackInfo::CallBack(bool /*bFinish*/) {
    if (EventNormalCallBack) {
        EventNormalCallBack(iTarget);
    }
}

void TimeCallBack::CFactorCallBackBase::Dispose() {
    CCallBackInfo::Dispose();
    fFactor = 0.0f;
    animationCurve = nullptr;
}

void TimeCallBack::CFactorCallBackBase::OnTick(float fRealDelta) {
    // The factor grows by delta divided by duration: with 2 s the rate is 0.5, so a 0.1 s tick
    // adds 0.05. A zero or negative duration must not be divided by; the rate of 1000 reaches 1
    // after a millisecond.
    const float rate = m_fDuration > 0.0f ? 1.0f / m_fDuration : 1000.0f;
    fFactor += std::fabs(rate) * fRealDelta;
}

void TimeCallBack::CFactorCallBackBase::Finish() {
    // The steps rarely land on 1 exactly, so the last call gets the end factor set outright.
    fFactor = 1.0f;
    CallBack(true);
}

float TimeCallBack::CFactorCallBackBase::Sample(float factor) const {
    // OnTick lets the factor run past 1, so it is clamped before the curve sees it. With no curve
    // the progress is linear.
    const float t = std::clamp(factor, 0.0f, 1.0f);
    return animationCurve ? animationCurve(t) : t;
}

void TimeCallBack::CFactorCallBack::Dispose() {
    CFactorCallBackBase::Dispose();
    EventFactorCallBack = nullptr;
}

void TimeCallBack::CFactorCallBack::CallBack(bool /*bFinish*/) {
    if (EventFactorCallBack) {
        EventFactorCallBack(iTarget, Sample(fFactor));
    }
}

void TimeCallBack::CValueFromToForFactorChangeCallBack::Dispose() {
    CFactorCallBackBase::Dispose();
    fFrom = 0.0f;
    fTo = 0.0f;
    fCur = 0.0f;
    EventValueFromToForFactorChangeCallBack = nullptr;
}

void TimeCallBack::CValueFromToForFactorChangeCallBack::OnTick(float fRealDelta) {
    CFactorCallBackBase::OnTick(fRealDelta);
    const float t = Sample(fFactor);
    // From 10 to 20 at t = 0.25 this gives 7.5 + 5 = 12.5. Weighting both ends yields exactly fTo
    // at t = 1, without the rounding of fFrom + t * (fTo - fFrom).
    fCur = fFrom * (1.0f - t) + t * fTo;
}

void TimeCallBack::CValueFromToForFactorChangeCallBack::CallBack(bool /*bFinish*/) {
    if (EventValueFromToForFactorChangeCallBack) {
        EventValueFromToForFactorChangeCallBack(iTarget, fCur, Sample(fFactor));
    }
}

void TimeCallBack::CValueFromToForFactorNoCalculateCallBack::Dispose() {
    CFactorCallBackBase::Dispose();
    objFrom = nullptr;
    objTo = nullptr;
    EventValueFromToForFactorNoCalculateCallBack = nullptr;
}

void TimeCallBack::CValueFromToForFactorNoCalculateCallBack::CallBack(bool /*bFinish*/) {
    if (EventValueFromToForFactorNoCalculateCallBack) {
        // The two end values are passed through untouched, so the delegate does its own blending
        // with the sampled factor.
        EventValueFromToForFactorNoCalculateCallBack(iTarget, objFrom, objTo, Sample(fFactor));
    }
}

void TimeCallBack::CParamCallBack::Dispose() {
    CCallBackInfo::Dispose();
    objParam = nullptr;
    EventParamCallBack = nullptr;
}

void TimeCallBack::CParamCallBack::CallBack(bool bFinish) {
    if (!EventParamCallBack) {
        return;
    }
    if (!bFinish) {
        // An ordinary call leaves the delegate in place, since a repeating or every-frame info is
        // called again.
        EventParamCallBack(iTarget, objParam);
        return;
    }
    // Taken out first, so it is dropped after the call even when the call throws.
    const DelegateParamCallBack last = std::move(EventParamCallBack);
    // A moved-from std::function is in an unspecified state, so it is emptied explicitly.
    EventParamCallBack = nullptr;
    last(iTarget, objParam);
}

void TimeCallBack::CHowManyFramesAfterCallBack::Dispose() {
    CCallBackInfo::Dispose();
    nHowManyFramesAfter = 0;
    EventHowManyFramesAfterCallBack = nullptr;
}

void TimeCallBack::CHowManyFramesAfterCallBack::OnTick(float /*fRealDelta*/) {
    // Stops at the smallest int, because going below it would be signed overflow.
    if (nHowManyFramesAfter > std::numeric_limits<int>::min()) {
        --nHowManyFramesAfter;
    }
}

bool TimeCallBack::CHowManyFramesAfterCallBack::CheckFinish(std::int64_t /*nNowTick*/,
                                                            float /*fRealDelta*/) const {
    // OnTick has already counted this tick: a start value of 3 goes 2, 1, 0 and finishes at the
    // third scan. Values of 1 and below finish at the first.
    return nHowManyFramesAfter <= 0;
}

void TimeCallBack::CHowManyFramesAfterCallBack::CallBack(bool /*bFinish*/) {
    if (EventHowManyFramesAfterCallBack) {
        EventHowManyFramesAfterCallBack(iTarget);
    }
}

void TimeCallBack::CTotalConsumeTimeCallBack::Dispose() {
    CCallBackInfo::Dispose();
    objParam = nullptr;
    fTotalConsumeTime = 0.0f;
    EventTotalConsumeTimeCallBack = nullptr;
}

void TimeCallBack::CTotalConsumeTimeCallBack::OnTick(float fRealDelta) {
    fTotalConsumeTime += fRealDelta;
}

bool TimeCallBack::CTotalConsumeTimeCallBack::CheckFinish(std::int64_t /*nNowTick*/,
                                                          float /*fRealDelta*/) const {
    // Strictly greater, so a total exactly at the limit runs one more tick.
    return fTotalConsumeTime > CONST_TOTAL_CONSUME_FINISH_TIME;
}

void TimeCallBack::CTotalConsumeTimeCallBack::CallBack(bool /*bFinish*/) {
    if (EventTotalConsumeTimeCallBack) {
        // Hands out a checked reference instead of a pointer, so a delegate that keeps it gets
        // null after the info returns to its pool.
        EventTotalConsumeTimeCallBack(CallBackInfoRef(this), iTarget, fTotalConsumeTime);
    }
}

// ---------------------------------------------------------------- holder and life cycle

TimeCallBack* TimeCallBack::Existing() {
    TimeCallBack* component = m_aActionComponent;
    // A requested destruction already counts as gone, whether it was asked of the component or of
    // its object, so nothing new is queued on a holder about to disappear.
    if (component == nullptr || component->IsDestroyRequested() ||
        component->gameObject().IsDestroyRequested()) {
        return nullptr;
    }
    return component;
}

bool TimeCallBack::HasInstance() {
    return Existing() != nullptr;
}

TimeCallBack& TimeCallBack::ActionComponent() {
    if (TimeCallBack* existing = Existing()) {
        return *existing;
    }
    // Awake registers a component only when this is null, and a holder on its way out may still be
    // registered.
    m_aActionComponent = nullptr;
    rt::GameObject& holder = GameObjectCreator::New("ActionCallBackObj", "no_catalogue");
    holder.SetDontDestroyOnLoad();
    holder.AddComponent<TimeCallBack>();  // Awake registers it
    return *m_aActionComponent;
}

rt::GameObject& TimeCallBack::ActionCallBackObj() {
    return ActionComponent().gameObject();
}

void TimeCallBack::Awake() {
    // A second component does not displace the registered one.
    if (m_aActionComponent == nullptr) {
        m_aActionComponent = this;
    }
    // The first delta is measured from the creation, not from the start of the application.
    m_fRealTime = rt::Engine::Get().clock().RealtimeSinceStartup();
}

void TimeCallBack::OnDestroy() {
    // Tells a tick still on the stack to call no further delegates.
    m_bReleased = true;
    if (m_aActionComponent == this) {
        m_aActionComponent = nullptr;
    }
}

void TimeCallBack::Release() {
    TimeCallBack* component = Existing();
    // Cleared before the destruction, so a callback started from here on builds a fresh holder
    // instead of joining the old one.
    m_aActionComponent = nullptr;
    if (component != nullptr) {
        component->m_bReleased = true;
        GameObjectCreator::Destroy(&component->gameObject());
    }
}

// Undoes the switch-off that Tick performs on an empty list. The clock base is reset because it
// stood still meanwhile: after 30 idle seconds the first delta would otherwise be 30 s, and a 2 s
// factor callback would jump straight to its end.
void TimeCallBack::Wake() {
    if (!enabled()) {
        m_fRealTime = rt::Engine::Get().clock().RealtimeSinceStartup();
        SetEnabled(true);
    }
}

// ---------------------------------------------------------------- starting

ObjectPool<TimeCallBack::CCallBackInfo>& TimeCallBack::Pool(E_CallBackInfoType type,
                                                            const char* poolName) {
    // A reference to the array entry, so the assignment below fills it for later calls. The name
    // is used only by the call that creates the pool.
    std::unique_ptr<ObjectPool<CCallBackInfo>>& pool =
        TimeCallPools[static_cast<std::size_t>(type)];
    if (!pool) {
        pool = std::make_unique<ObjectPool<CCallBackInfo>>(poolName, CONST_POOL_CAPACITY, true);
    }
    return *pool;
}

// Common part of every start. The type passed in must be the one Kind reports, because
// ReturnFinished picks the pool by it. The returned reference stays valid while the list grows,
// since the slot holds the info by pointer; the caller fills in the remaining fields before any
// tick can scan it.
template <typename Kind>
Kind& TimeCallBack::StartInfo(E_CallBackInfoType type, const char* poolName, ObjectRef iTarget,
                              float fDuration, E_Style eStyle) {
    Wake();
    std::unique_ptr<Kind> info = Pool(type, poolName).template New<Kind>();
    info->iTarget = std::move(iTarget);
    info->m_fDuration = fDuration;
    info->m_bDone = false;
    info->m_owner = this;
    // The index the slot gets from the push_back below, so nothing in between may append to the
    // list.
    info->m_nSlot = static_cast<std::uint32_t>(m_ltCallBack.size());
    *info->m_serialCell = NextSerial();
    // Taken before the info moves into the slot; the local pointer is null after that.
    Kind& ref = *info;
    CallBackSlot slot;
    // A zero or negative duration gives an end time already reached, so a time-only slot is due at
    // the next tick that scans it.
    slot.nEndTime = NowMs() + DurationMs(fDuration);
    slot.eStyle = eStyle;
    slot.bTimeOnly = ref.m_bTimeOnly;
    slot.info = std::move(info);
    m_ltCallBack.push_back(std::move(slot));
    return ref;
}

void TimeCallBack::BeginForNormalCallBack(ObjectRef iTarget, float fDuration,
                                          DelegateNormalCallBack NormalCallBack, E_Style eStyle) {
    auto& info = ActionComponent().StartInfo<CNormalCallBackInfo>(
        E_NormalCallBack, "CNormalCallBackInfo", std::move(iTarget), fDuration, eStyle);
    info.EventNormalCallBack = std::move(NormalCallBack);
}

void TimeCallBack::BeginForFactorCallBack(ObjectRef iTarget, float fDuration,
                                          DelegateFactorCallBack FactorCallBack,
                                          AnimationCurve animationCurve) {
    // The every-frame style makes SettleDue ask for a call on each tick until the end, where
    // Finish makes the last one with factor 1.
    auto& info = ActionComponent().StartInfo<CFactorCallBack>(
        E_FactorCallBack, "CFactorCallBack", std::move(iTarget), fDuration, E_Style_EveryFrame);
    info.fFactor = 0.0f;
    info.animationCurve = std::move(animationCurve);
    info.EventFactorCallBack = std::move(FactorCallBack);
}

void TimeCallBack::BeginValueFromToForFactorChangeCallBack(
    ObjectRef iTarget, float fDuration, float fFromValue, float fToValue,
    DelegateValueFromToForFactorChangeCallBack ValueFromToForFactorChangeCallBack,
    AnimationCurve animationCurve) {
    auto& info = ActionComponent().StartInfo<CValueFromToForFactorChangeCallBack>(
        E_ValueFromToForFactor, "CValueFromToForFactorChangeCallBack", std::move(iTarget),
        fDuration, E_Style_EveryFrame);
    info.fFactor = 0.0f;
    info.fFrom = fFromValue;
    info.fTo = fToValue;
    info.animationCurve = std::move(animationCurve);
    info.EventValueFromToForFactorChangeCallBack = std::move(ValueFromToForFactorChangeCallBack);
}

void TimeCallBack::BeginValueFromToForFactorNoCalculateCallBack(
    ObjectRef iTarget, float fDuration, ObjectRef objFromValue, ObjectRef objToValue,
    DelegateValueFromToForFactorNoCalculateCallBack callback, AnimationCurve animationCurve) {
    auto& info = ActionComponent().StartInfo<CValueFromToForFactorNoCalculateCallBack>(
        E_ValueFromToForFactotNoCalculate, "CValueFromToForFactorNoCalculateCallBack",
        std::move(iTarget), fDuration, E_Style_EveryFrame);
    info.fFactor = 0.0f;
    info.objFrom = std::move(objFromValue);
    info.objTo = std::move(objToValue);
    info.animationCurve = std::move(animationCurve);
    info.EventValueFromToForFactorNoCalculateCallBack = std::move(callback);
}

void TimeCallBack::BeginForParamCallBack(ObjectRef iTarget, float fDuration, ObjectRef objParam,
                                         DelegateParamCallBack ParamCallBack, E_Style eStyle) {
    auto& info = ActionComponent().StartInfo<CParamCallBack>(E_ParamCallBack, "CParamCallBack",
                                                             std::move(iTarget), fDuration, eStyle);
    info.objParam = std::move(objParam);
    info.EventParamCallBack = std::move(ParamCallBack);
}

void TimeCallBack::BeginForHowManyFramesAfterCallBack(
    ObjectRef iTarget, int nHowManyFramesAfter,
    DelegateHowManyFramesAfterCallBack HowManyFramesAfterCallBack) {
    // The duration is zero because the frame count, not the end time, decides when this kind
    // finishes.
    auto& info = ActionComponent().StartInfo<CHowManyFramesAfterCallBack>(
        E_HowManyFramesAfterCallBack, "CHowManyFramesAfterCallBack", std::move(iTarget), 0.0f,
        E_Style_Once);
    info.nHowManyFramesAfter = nHowManyFramesAfter;
    info.EventHowManyFramesAfterCallBack = std::move(HowManyFramesAfterCallBack);
}

void TimeCallBack::BeginOrUpdateTargetForTotalConsumeTimeCallBack(
    ObjectRef iTarget, float fNewSurplusTime,
    DelegateTotalConsumeTimeCallBack TotalConsumeTimeCallBack) {
    TimeCallBack& scheduler = ActionComponent();
    scheduler.Wake();
    const std::size_t count = scheduler.m_ltCallBack.size();
    for (std::size_t i = 0; i < count; ++i) {
        CallBackSlot& slot = scheduler.m_ltCallBack[i];
        CCallBackInfo& info = *slot.info;
        // Infos already done in the current tick are skipped; they are about to leave the list, so
        // a refresh would be lost. Targets match by identity: two separately boxed values of 42
        // are different targets.
        if (!info.m_bDone && info.CallBackType() == E_TotalConsumeTimeCallBack &&
            ObjectRef::ReferenceEquals(info.iTarget, iTarget)) {
            // Only the time is refreshed. The running info keeps its delegate and the total
            // gathered so far, and the delegate passed in is dropped.
            info.m_fDuration = fNewSurplusTime;
            slot.nEndTime = NowMs() + DurationMs(fNewSurplusTime);
            return;
        }
    }
    auto& info = scheduler.StartInfo<CTotalConsumeTimeCallBack>(
        E_TotalConsumeTimeCallBack, "CTotalConsumeTimeCallBack", std::move(iTarget),
        fNewSurplusTime, E_Style_Once);
    info.fTotalConsumeTime = 0.0f;
    info.EventTotalConsumeTimeCallBack = std::move(TotalConsumeTimeCallBack);
}

void TimeCallBack::BeginForTotalConsumeTimeCallBack(
    ObjectRef iTarget, DelegateTotalConsumeTimeCallBack TotalConsumeTimeCallBack, E_Style eStyle) {
    auto& info = ActionComponent().StartInfo<CTotalConsumeTimeCallBack>(
        E_TotalConsumeTimeCallBack, "CTotalConsumeTimeCallBack", std::move(iTarget), 0.0f, eStyle);
    info.Slot()->nEndTime = 0;  // this kind's finish test reads neither duration nor end time
    info.fTotalConsumeTime = 0.0f;
    info.EventTotalConsumeTimeCallBack = std::move(TotalConsumeTimeCallBack);
}

// ---------------------------------------------------------------- lookups

void TimeCallBack::StopAllSelf(const ObjectRef& iTarget) {
    // Looks up the holder without creating one, since with no holder there is nothing to stop.
    TimeCallBack* scheduler = Existing();
    if (scheduler == nullptr) {
        return;
    }
    for (CallBackSlot& slot : scheduler->m_ltCallBack) {
        // Matches by value where the type allows it, unlike GetCallBackInfoByTarget: a boxed 42
        // stops callbacks started with another boxed 42. Two empty references are equal too, so an
        // empty target stops every callback started without one.
        if (ObjectRef::Equals(slot.info->iTarget, iTarget)) {
            slot.bWaitForRemove = true;
        }
    }
}

void TimeCallBack::StopAllOwned(const std::function<bool(const ObjectRef&)>& owned) {
    TimeCallBack* scheduler = Existing();
    if (scheduler == nullptr) {
        return;
    }
    for (CallBackSlot& slot : scheduler->m_ltCallBack) {
        // The predicate runs while the list is being walked, so it must not start callbacks: an
        // append could move the slots. Slots already marked are not offered to it.
        if (!slot.bWaitForRemove && owned(slot.info->iTarget)) {
            slot.bWaitForRemove = true;
        }
    }
}

TimeCallBack::CallBackInfoRef TimeCallBack::GetCallBackInfoByTarget(const ObjectRef& iTarget) {
    TimeCallBack* scheduler = Existing();
    if (scheduler == nullptr) {
        return {};
    }
    for (const CallBackSlot& slot : scheduler->m_ltCallBack) {
        // Slots stay in starting order, so with several matches the oldest wins. An info that is
        // only marked for removal is still found.
        if (!slot.info->m_bDone && ObjectRef::ReferenceEquals(slot.info->iTarget, iTarget)) {
            return CallBackInfoRef(slot.info.get());
        }
    }
    return {};
}

// ---------------------------------------------------------------- the tick

template <typename Fn>
void TimeCallBack::CallGuarded(Fn&& fn) {
    // An exception ends only the delegate that threw it; the rest of the pass goes on.
    try {
        fn();
    } catch (...) {
        LogUtils::LogException(std::current_exception());
    }
}

void TimeCallBack::Update() {
    Tick();
}

void TimeCallBack::Tick() {
    // The tick's one clock reading, as real seconds and as tick-count milliseconds.
    const std::int64_t nowMicros = rt::Engine::Get().clock().NowMicros();
    // One reading serves both units, so they cannot disagree: 1,234,567 microseconds become
    // 1.234567 s and tick 1234.
    const double now = static_cast<double>(nowMicros) / 1e6;
    const std::int64_t nowTick = nowMicros / 1000;
    // With nothing queued the component switches itself off and costs no further updates until
    // Wake.
    if (m_ltCallBack.empty()) {
        m_fRealTime = now;
        SetEnabled(false);
        return;
    }
    // A clock that steps back gives a delta of 0, so factors and totals never run backwards.
    const float delta = static_cast<float>(std::max(0.0, now - m_fRealTime));
    m_fRealTime = now;
    m_fRealDelta = delta;
    fDt = delta;

    // These hold plain pointers from the previous tick, some to infos that have since gone back to
    // their pools.
    m_ltNeedCallBack.clear();
    m_ltFinish.clear();
    // Only the infos live now; starts from delegates append behind `count`.
    const std::size_t count = m_ltCallBack.size();
    // The cached pointer needs refreshing only after ScanOwnTick, the one branch of this scan that
    // can run caller code.
    CallBackSlot* slots = m_ltCallBack.data();
    for (std::size_t i = 0; i < count; ++i) {
        CallBackSlot& slot = slots[i];
        if (slot.bWaitForRemove) {
            // A marked slot goes straight to the finish list, where its mark keeps the delegate
            // from being called.
            m_ltFinish.push_back(slot.info.get());
        } else if (!slot.bTimeOnly) {
            ScanOwnTick(i, nowTick, delta);
            slots = m_ltCallBack.data();  // a curve may have started a callback
        } else if (nowTick < slot.nEndTime) {
            // The common case, decided from the slot alone.
            if (slot.eStyle == E_Style_EveryFrame) {
                m_ltNeedCallBack.push_back(slot.info.get());
            }
        } else {
            bool bNeedCallBack = false;
            if (SettleDue(slot, true, nowTick, bNeedCallBack)) {
                m_ltFinish.push_back(slot.info.get());
            } else if (bNeedCallBack) {
                m_ltNeedCallBack.push_back(slot.info.get());
            }
        }
    }

    // Marks are not tested here: an info stopped by an earlier delegate of this pass is still
    // called.
    for (CCallBackInfo* info : m_ltNeedCallBack) {
        // Tested before each call, because any delegate may release the scheduler.
        if (m_bReleased) {
            break;
        }
        // The pointer stays valid even if the delegate starts or stops callbacks: infos return to
        // their pools only in ReturnFinished.
        CallGuarded([info] { CallBackNotFinishing(*info); });
    }
    for (CCallBackInfo* info : m_ltFinish) {
        // Unlike the loop above, this one does test the mark: a one-shot callback due in this tick
        // is not called if an earlier delegate has just stopped it.
        if (!info->WaitForRemove() && !m_bReleased) {
            CallGuarded([info] { info->Finish(); });
        }
        info->m_bDone = true;  // lookups skip it from here on, as if removed
    }
    if (!m_ltFinish.empty()) {
        ReturnFinished();  // a tick that finishes nothing leaves the list untouched
    }
}

// Scans one slot whose kind has its own tick logic. It takes an index and keeps the info pointer,
// because a curve may start a callback and move the slots, while the info itself stays where it
// is.
void TimeCallBack::ScanOwnTick(std::size_t i, std::int64_t nowTick, float delta) {
    CCallBackInfo* info = m_ltCallBack[i].info.get();
    bool bNeedCallBack = false;
    bool bFinish = false;
    try {
        bFinish = info->TickCheckFinish(nowTick, delta, bNeedCallBack);
    } catch (...) {
        // A curve that throws: the info cannot go on; drop it without calling it.
        LogUtils::LogException(std::current_exception());
        // The mark makes the finish loop skip Finish and just retire the info.
        info->Stop();
        m_ltFinish.push_back(info);
        return;
    }
    // SettleDue never asks for both, so an info lands in one list at most.
    if (bFinish) {
        m_ltFinish.push_back(info);
    }
    if (bNeedCallBack) {
        m_ltNeedCallBack.push_back(info);
    }
}

void TimeCallBack::CallBackNotFinishing(CCallBackInfo& info) {
    // The plain kind called without its virtual hop: most callbacks are of this kind.
    if (info.m_eType == E_NormalCallBack) {
        // The cast relies on E_NormalCallBack being carried by CNormalCallBackInfo alone.
        static_cast<CNormalCallBackInfo&>(info).CNormalCallBackInfo::CallBack(false);
    } else {
        info.CallBack(false);
    }
}

void TimeCallBack::ReturnFinished() {
    // Moved out first: disposing drops delegates, whose captures may start callbacks.
    m_ltDone.clear();
    // Closes the gaps while keeping the order. With A, B, C, D and only B done, C moves from 2 to
    // 1 and D from 3 to 2, each getting its new index, and the tail from 3 is erased.
    std::size_t keep = 0;
    for (std::size_t i = 0; i < m_ltCallBack.size(); ++i) {
        CallBackSlot& slot = m_ltCallBack[i];
        if (slot.info->m_bDone) {
            slot.info->m_nSlot = CCallBackInfo::kNoSlot;  // before any delegate is dropped
            m_ltDone.push_back(std::move(slot.info));
        } else {
            if (keep != i) {
                slot.info->m_nSlot = static_cast<std::uint32_t>(keep);
                m_ltCallBack[keep] = std::move(slot);
            }
            ++keep;
        }
    }
    // The slots cut off here have been moved from and own no info.
    m_ltCallBack.erase(m_ltCallBack.begin() + static_cast<std::ptrdiff_t>(keep),
                       m_ltCallBack.end());
    for (auto& info : m_ltDone) {
        // Read now, because the info is moved away when it is stored.
        const E_CallBackInfoType type = info->CallBackType();
        // Runs with the slot list already compacted, so a callback started by a dropped capture
        // simply appends. This info enters the pool only afterwards and cannot be handed out half
        // cleared.
        info->Dispose();
        // The pool exists: the info came from it.
        TimeCallPools[static_cast<std::size_t>(type)]->Store(std::move(info));
    }
    m_ltDone.clear();
}

}  // namespace Engine::Framework
