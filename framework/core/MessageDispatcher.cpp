/*
 * Routes numbered messages to the receivers of a context, at once or from a list sorted by due
 * time. A send fills a pooled record, which goes straight to Deliver or waits until
 * DispatchDelayMessage hands it over; Deliver then returns it to the pool. Registrations are
 * shared objects, so a removal sets a flag that a running delivery tests in its snapshot. OnInit
 * has to create context 0 before anything registers in another context, because the copy made
 * there is reached with at(), which throws when the entry is missing.
 */
#include "framework/core/MessageDispatcher.h"

#include <algorithm>
#include <exception>

#include "framework/util/LogUtils.h"
#include "runtime/Engine.h"

namespace Engine::Framework {

void Delegram::Dispose() {
    _contexId = 0;
    m_nMsgNo = 0;
    m_fDelayTime = 0.0;
    m_aValuePara = nullptr;
    m_aObjPara = nullptr;
}

void Contex::Dispose() {
    // Deliveries in progress hold snapshots of these registrations: they skip them from now on.
    for (auto& [number, receivers] : m_dictMsgRecv) {
        for (auto& receiver : receivers) {
            receiver->bRemoved = true;
        }
    }
    m_dictMsgRecv.clear();
    _contexId = 0;
}

MessageDispatcher::MessageDispatcher()
    : m_DelgramPool(ObjectPool<Delegram>::CreatePool("MessageDispatcher_Delegram", 8, true)),
      m_ContextPool(ObjectPool<Contex>::CreatePool("MessageDispatcher_Contex", 8, true)) {}

void MessageDispatcher::OnInit() {
    AddContex(DEFAULT_CONTEX_ID);
}

double MessageDispatcher::Now() const {
    return rt::Engine::Get().clock().RealtimeSinceStartup();
}

void MessageDispatcher::AddContex(int id) {
    if (_contexs.count(id) != 0) {
        return;
    }
    auto contex = std::make_unique<Contex>();
    contex->_contexId = id;
    _contexs.emplace(id, std::move(contex));
}

void MessageDispatcher::RemoveContex(int id) {
    if (id == DEFAULT_CONTEX_ID) {
        return;
    }
    auto it = _contexs.find(id);
    if (it != _contexs.end()) {
        DropContex(it);
    }
}

// Invalidates `it`, so callers must not use it afterwards. Dispose flags the receivers before the
// context is pooled, which makes a delivery in progress here skip them.
void MessageDispatcher::DropContex(std::map<int, std::unique_ptr<Contex>>::iterator it) {
    std::unique_ptr<Contex> contex = std::move(it->second);
    _contexs.erase(it);
    contex->Dispose();
    m_ContextPool.Store(std::move(contex));
}

void MessageDispatcher::RegisterMsgCallback(int nNo, DelegateReceiveMsg dl, int contexId) {
    if (!dl) {
        return;
    }
    auto it = _contexs.find(contexId);
    if (it == _contexs.end()) {
        std::unique_ptr<Contex> contex = m_ContextPool.New();
        contex->_contexId = contexId;
        it = _contexs.emplace(contexId, std::move(contex)).first;
    }
    // The two registrations are separate Receiver objects with their own removal flags, so
    // unregistering has to visit both contexts. This copy comes first because the push below moves
    // `dl` away.
    if (contexId != DEFAULT_CONTEX_ID) {
        _contexs.at(DEFAULT_CONTEX_ID)
            ->m_dictMsgRecv[nNo]
            .push_back(std::make_shared<Contex::Receiver>(Contex::Receiver{dl}));
    }
    it->second->m_dictMsgRecv[nNo].push_back(
        std::make_shared<Contex::Receiver>(Contex::Receiver{std::move(dl)}));
}

void MessageDispatcher::RemoveFrom(Contex& contex, int nNo, const DelegateReceiveMsg& dl) {
    auto entry = contex.m_dictMsgRecv.find(nNo);
    if (entry == contex.m_dictMsgRecv.end()) {
        return;
    }
    Contex::ReceiverList& receivers = entry->second;
    // The latest registration goes first, as a multicast removal does.
    for (auto it = receivers.rbegin(); it != receivers.rend(); ++it) {
        if ((*it)->dl == dl) {
            (*it)->bRemoved = true;
            // base() of a reverse iterator points one past the element it designates, hence the
            // extra step. For the last of three receivers, it.base() is end(), while
            // std::next(it).base() is index 2, the element itself.
            receivers.erase(std::next(it).base());
            break;
        }
    }
    // Empty lists are not kept, so an empty map means a context without receivers;
    // UnRegisterMsgCallback relies on that.
    if (receivers.empty()) {
        contex.m_dictMsgRecv.erase(entry);
    }
}

void MessageDispatcher::UnRegisterMsgCallback(int nNo, const DelegateReceiveMsg& dl, int contexId) {
    auto it = _contexs.find(contexId);
    if (it != _contexs.end()) {
        RemoveFrom(*it->second, nNo, dl);
        // Once the last receiver is gone the context is pooled, and sends to this id are dropped
        // until it is registered or added again.
        if (contexId != DEFAULT_CONTEX_ID && it->second->m_dictMsgRecv.empty()) {
            DropContex(it);
        }
    }
    if (contexId != DEFAULT_CONTEX_ID) {
        RemoveFrom(*_contexs.at(DEFAULT_CONTEX_ID), nNo, dl);
    }
}

void MessageDispatcher::DispatchMessage(int nNo, ObjectRef objPara, float fDelay, int contexId) {
    Send(nNo, nullptr, std::move(objPara), fDelay, contexId);
}

void MessageDispatcher::Send(int nNo, ObjectRef valuePara, ObjectRef objPara, float fDelay,
                             int contexId) {
    if (contexId != DEFAULT_CONTEX_ID && _contexs.count(contexId) == 0) {
        return;
    }
    const double now = Now();
    std::unique_ptr<Delegram> record = m_DelgramPool.New();
    record->_contexId = contexId;
    record->m_nMsgNo = nNo;
    record->m_aValuePara = std::move(valuePara);
    record->m_aObjPara = std::move(objPara);
    // A positive delay becomes an absolute due time: 2.5 s sent at 100.0 gives 102.5. Zero or a
    // negative value is stored unchanged and counts as already due.
    record->m_fDelayTime =
        fDelay > 0.0f ? static_cast<double>(fDelay) + now : static_cast<double>(fDelay);
    if (record->m_fDelayTime <= now) {
        Deliver(std::move(record));
    } else if (m_nDispatchDepth == 0) {
        SortIn(std::move(record));
    } else {
        m_ltDelayAddDelegrams.push_back(std::move(record));
    }
}

void MessageDispatcher::SortIn(std::unique_ptr<Delegram> record) {
    // After every record due at the same time: equal due times keep their sending order.
    auto at = std::upper_bound(
        m_ltDelayDelegrams.begin(), m_ltDelayDelegrams.end(), record->m_fDelayTime,
        [](double due, const std::unique_ptr<Delegram>& r) { return due < r->m_fDelayTime; });
    // With due times 3, 5, 5, 8 a new 5 lands just before the 8. DispatchDelayMessage needs this
    // order to take the due records as one leading range.
    m_ltDelayDelegrams.insert(at, std::move(record));
}

// `nested` is passed as true only when the depth limit is reached, so that case refuses at once.
// Otherwise the 10000th receiver call is still allowed and the 10001st refused.
bool MessageDispatcher::MayDeliver(int nNo, bool nested) {
    if (!nested && m_nDeliveries < CONST_MAX_DELIVERIES) {
        return true;
    }
    if (!m_bRefusalLogged) {
        m_bRefusalLogged = true;
        LogUtils::LogError(
            "MessageDispatcher: message {0} refused: {1} (at most {2} nested deliveries and {3} "
            "receiver calls per dispatch); the rest of this dispatch is dropped",
            nNo, nested ? "messages sent from receivers nest too deep" : "too many receiver calls",
            CONST_MAX_DELIVERY_DEPTH, CONST_MAX_DELIVERIES);
    }
    return false;
}

void MessageDispatcher::Deliver(std::unique_ptr<Delegram> record) {
    // Tests m_nDeliverNesting, not m_nDispatchDepth: a delayed step raises the latter before it
    // delivers, and its messages would then never get a fresh call budget.
    if (m_nDeliverNesting == 0) {
        m_nDeliveries = 0;
        m_bRefusalLogged = false;
    }
    if (m_nDeliverNesting >= CONST_MAX_DELIVERY_DEPTH &&
        !MayDeliver(record->m_nMsgNo, /*nested=*/true)) {
        record->Dispose();
        m_DelgramPool.Store(std::move(record));
        return;
    }
    ++m_nDeliverNesting;
    ++m_nDispatchDepth;
    // Within a delayed step the first delivery can run at depth 2 and use index 1, so two buffers
    // may have to be added at once.
    while (m_snapshots.size() < static_cast<std::size_t>(m_nDispatchDepth)) {
        m_snapshots.emplace_back();
    }
    Contex::ReceiverList& snapshot = m_snapshots[static_cast<std::size_t>(m_nDispatchDepth - 1)];
    snapshot.clear();
    // A delayed record can outlast its context. The lookup then fails, the snapshot stays empty
    // and the record is pooled without any call.
    auto contex = _contexs.find(record->_contexId);
    if (contex != _contexs.end()) {
        auto entry = contex->second->m_dictMsgRecv.find(record->m_nMsgNo);
        if (entry != contex->second->m_dictMsgRecv.end()) {
            // Copies shared pointers, so a receiver that unregisters itself stays alive until its
            // call returns.
            snapshot.assign(entry->second.begin(), entry->second.end());
        }
    }
    for (const auto& receiver : snapshot) {
        if (receiver->bRemoved) {
            continue;
        }
        if (!MayDeliver(record->m_nMsgNo, /*nested=*/false)) {
            break;
        }
        // Counted before the call, so nested deliveries start from a total that includes it.
        ++m_nDeliveries;
        try {
            receiver->dl(record->m_nMsgNo, record->m_aValuePara, record->m_aObjPara);
        } catch (...) {
            LogUtils::LogException(std::current_exception());
        }
    }
    snapshot.clear();
    record->Dispose();
    m_DelgramPool.Store(std::move(record));
    --m_nDispatchDepth;
    --m_nDeliverNesting;
}

void MessageDispatcher::DispatchDelayMessage() {
    // A nested call would clear and refill m_ltDue while the outer loop iterates over it.
    if (m_bDelayStep) {
        return;
    }
    m_bDelayStep = true;
    // Read once for the whole step: a message falling due while receivers run waits for a later
    // call.
    const double now = Now();
    // Take the due records out before delivering any, so each is delivered and pooled once.
    auto firstLater =
        std::find_if(m_ltDelayDelegrams.begin(), m_ltDelayDelegrams.end(),
                     [now](const std::unique_ptr<Delegram>& r) { return r->m_fDelayTime > now; });
    m_ltDue.clear();
    std::move(m_ltDelayDelegrams.begin(), firstLater, std::back_inserter(m_ltDue));
    // The moved-from slots hold null pointers, which SortIn would dereference when comparing due
    // times.
    m_ltDelayDelegrams.erase(m_ltDelayDelegrams.begin(), firstLater);
    ++m_nDispatchDepth;  // delayed sends from these receivers wait in the add list
    for (auto& record : m_ltDue) {
        Deliver(std::move(record));
    }
    --m_nDispatchDepth;
    m_ltDue.clear();
    // Holds delayed sends from this step's receivers and from immediate deliveries since the
    // previous step.
    for (auto& record : m_ltDelayAddDelegrams) {
        SortIn(std::move(record));
    }
    m_ltDelayAddDelegrams.clear();
    m_bDelayStep = false;
}

}  // namespace Engine::Framework
