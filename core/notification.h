#pragma once
// A notification that windows subscribe to, so that logic can tell a window
// something without knowing it.
#include <functional>
#include <utility>
#include <vector>

namespace core {

template <class... Args>
class Notification {
public:
    using Handler = std::function<void(Args...)>;

    // The id to unsubscribe with.
    int subscribe(Handler h) {
        handlers_.emplace_back(++last_, std::move(h));
        return last_;
    }
    void unsubscribe(int id) {
        std::erase_if(handlers_, [id](const auto& e) { return e.first == id; });
    }
    bool hasSubscribers() const { return !handlers_.empty(); }
    void notify(Args... args) const {
        const auto copy = handlers_;  // a handler may unsubscribe
        for (const auto& e : copy) e.second(args...);
    }

private:
    std::vector<std::pair<int, Handler>> handlers_;
    int last_ = 0;
};

}  // namespace core
