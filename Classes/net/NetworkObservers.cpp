// The two observer lists. Walks go by index, so observers added during a walk are reached and removals
// never invalidate it; nulls are erased only by the outermost walk, so a nested one cannot shift the
// outer walk's position.
#include "net/NetworkObservers.h"

#include <algorithm>

void CNetworkSubject::AddNetworkObserver(INetworkObserver* observer) {
    if (!observer) return;
    if (std::find(networkObservers_.begin(), networkObservers_.end(), observer) != networkObservers_.end()) return;
    networkObservers_.push_back(observer);
}

void CNetworkSubject::DelNetworkObserver(INetworkObserver* observer) {
    if (!observer) return;
    std::replace(networkObservers_.begin(), networkObservers_.end(), observer, static_cast<INetworkObserver*>(nullptr));
}

void CNetworkSubject::NotifyNetworkObserver(int actionId, STNotifyState state) {
    ++notifyDepth_;
    bool outermost = notifyDepth_ == 1;
    size_t i = 0;
    while (i < networkObservers_.size()) {
        INetworkObserver* observer = networkObservers_[i];
        if (observer) {
            observer->OnNetworkNotify(actionId, state);
            ++i;
        } else if (outermost) {
            networkObservers_.erase(networkObservers_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    --notifyDepth_;
}

void CSubject::AddObserver(Observer* observer) { observers_.push_back(observer); }

void CSubject::DelObserver(Observer* observer) {
    auto it = std::find(observers_.begin(), observers_.end(), observer);
    if (it == observers_.end()) return;
    if (notifyDepth_ > 0) {
        *it = nullptr;
    } else {
        observers_.erase(it);
    }
}

void CSubject::NotifyObserver(int event, int param) {
    ++notifyDepth_;
    for (size_t i = 0; i < observers_.size(); ++i) {
        if (Observer* observer = observers_[i]) observer->OnNotify(event, param);
    }
    if (--notifyDepth_ == 0) {
        observers_.erase(std::remove(observers_.begin(), observers_.end(), nullptr), observers_.end());
    }
}
