#include "engine/show/show_requests_win.h"

#include <deque>
#include <mutex>

namespace {

// Keys held down repeat; more than this many waiting are not a person's.
constexpr size_t kMaxWaitingRequests = 16;

struct RequestQueue {
    std::mutex lock;
    std::deque<ShowRequest> waiting;
    // Lives as long as the process: the worker may wait on it until its end.
    HANDLE event = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
};

RequestQueue& queue() {
    static RequestQueue q;
    return q;
}

} // namespace

bool postShowRequest(ShowRequest request) {
    RequestQueue& q = queue();
    std::lock_guard<std::mutex> hold(q.lock);
    if (q.waiting.size() >= kMaxWaitingRequests)
        return false;
    q.waiting.push_back(request);
    if (q.event != nullptr)
        ::SetEvent(q.event);
    return true;
}

bool takeShowRequest(ShowRequest& request) {
    RequestQueue& q = queue();
    std::lock_guard<std::mutex> hold(q.lock);
    if (q.waiting.empty())
        return false;
    request = q.waiting.front();
    q.waiting.pop_front();
    if (q.waiting.empty() && q.event != nullptr)
        ::ResetEvent(q.event);
    return true;
}

void clearShowRequests() {
    RequestQueue& q = queue();
    std::lock_guard<std::mutex> hold(q.lock);
    q.waiting.clear();
    if (q.event != nullptr)
        ::ResetEvent(q.event);
}

HANDLE showRequestEvent() {
    return queue().event;
}
