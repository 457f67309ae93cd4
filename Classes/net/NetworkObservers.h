// Observer lists for network outcomes (CNetworkSubject) and social-network events (CSubject). Both are
// walked on the frame-loop thread, and an observer may remove itself or another while notified.
#pragma once

#include <vector>

#include "net/NetTypes.h"

class INetworkObserver {
public:
    virtual ~INetworkObserver() = default;
    virtual void OnNetworkNotify(int actionId, STNotifyState state) = 0;
};

class CNetworkSubject {
public:
    virtual ~CNetworkSubject() = default;
    // Appends unless already present.
    void AddNetworkObserver(INetworkObserver* observer);
    // Leaves a null in the observer's place; the next notification erases it.
    void DelNetworkObserver(INetworkObserver* observer);
    void NotifyNetworkObserver(int actionId, STNotifyState state);

    const std::vector<INetworkObserver*>& getNetworkObservers() const { return networkObservers_; }
    bool isNotifying() const { return notifyDepth_ > 0; }

private:
    std::vector<INetworkObserver*> networkObservers_;
    int notifyDepth_ = 0;
};

class Observer {
public:
    virtual ~Observer() = default;
    virtual void OnNotify(int event, int param) = 0;
};

class CSubject {
public:
    virtual ~CSubject() = default;
    // Appends, also an observer already present.
    void AddObserver(Observer* observer);
    // Erases the observer's first entry; during a notification the entry is nulled and erased after it.
    void DelObserver(Observer* observer);
    void NotifyObserver(int event, int param);

    const std::vector<Observer*>& getObservers() const { return observers_; }

private:
    std::vector<Observer*> observers_;
    int notifyDepth_ = 0;
};
