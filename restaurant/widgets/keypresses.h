#pragma once
// The keys whose press a window received. The touch windows act on a key's
// release; a release whose press went to a box that has closed meanwhile
// (Enter on "OK") must not act here.
#include <QKeyEvent>
#include <QSet>

namespace restaurant {

class KeyPresses {
public:
    void pressed(const QKeyEvent& e) { keys_.insert(e.key()); }
    // True when the press came here; the key is then forgotten, unless the
    // release is one of a held key's repeats.
    bool released(const QKeyEvent& e) {
        if (!keys_.contains(e.key())) return false;
        if (!e.isAutoRepeat()) keys_.remove(e.key());
        return true;
    }
    void clear() { keys_.clear(); }

private:
    QSet<int> keys_;
};

}  // namespace restaurant
