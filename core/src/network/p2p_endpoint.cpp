/*
 * Runs a peer-to-peer endpoint on its own thread and gives blocking callers sessions over its
 * streams. A dial passes through a bounded queue to the dialler thread, which takes a slot and
 * connects in a task; an incoming attempt takes a slot from the acceptor and its session lands in
 * the inbox. Each session shares one P2pShared with a transfer task, whose two threads move bytes
 * between the session's queues and the stream. Shutdown closes the dial queue and the transport,
 * joins both loops, stops the live sessions and closes the inbox last.
 */
#include "network/p2p_endpoint.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "base/text.hpp"
#include "base/threads.hpp"

namespace korvale::network {

// Attached to the start error, so a caller can recognise this failure by its mark and not by its
// text.
const ErrorMark kNoRelayAnswered{"no relay answered"};

namespace {

using Clock = std::chrono::steady_clock;

Error io_error(std::string text) { return Error("p2p " + std::move(text)); }

}  // namespace

// Outside the anonymous namespace, and so named for this file: P2pCore,
// which the header declares, holds these.

// Threads of the endpoint's own work (dials, set-ups, transfer tasks),
// joined when the endpoint stops. Finished ones are joined as new ones come.
class P2pTaskGroup {
public:
    // Gives false once join_all has begun; the body is then destroyed without running, and
    // whatever it captured is released with it.
    bool spawn(std::function<void()> body) {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        // A std::thread must be joined before it is destroyed, or the program terminates. Joining
        // finished ones here also keeps the list from growing with every task ever run.
        std::erase_if(tasks_, [](Task& t) {
            if (!t.done->load()) return false;
            t.thread.join();
            return true;
        });
        // Shared with the thread because the Task itself moves about in the vector while the
        // thread runs.
        auto done = std::make_shared<std::atomic<bool>>(false);
        tasks_.push_back(Task{std::thread([body = std::move(body), done] {
                                  set_current_thread_name("korvale-p2p");
                                  // An exception that left the thread's function would terminate
                                  // the process.
                                  try {
                                      body();
                                  } catch (...) {
                                      // a task's failure is its own answer's business
                                  }
                                  done->store(true);
                              }),
                              done});
        return true;
    }
    void join_all() {
        // The threads are joined outside the lock: a running task may itself call spawn, as
        // open_p2p_session does, and would wait forever on a mutex held here. It gets false
        // instead.
        std::vector<Task> tasks;
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
            tasks.swap(tasks_);
        }
        for (Task& t : tasks) t.thread.join();
    }

private:
    struct Task {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex mutex_;
    std::vector<Task> tasks_;
    bool closed_ = false;
};

// One answer from a dial to the thread that waits for it. A sender that
// goes away without answering tells the waiter so.
struct P2pDialReply {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<std::variant<std::unique_ptr<P2pSession>, Error>> answer;
    // Also set after a normal answer, when the sender is destroyed, so the waiter looks at answer
    // first.
    bool sender_gone = false;
    bool waiter_gone = false;
};

// Move-only, so one holder at a time owes the answer. Destroying that holder on whatever path is
// enough to release the waiter.
class P2pReplySender {
public:
    explicit P2pReplySender(std::shared_ptr<P2pDialReply> reply) : reply_(std::move(reply)) {}
    P2pReplySender(P2pReplySender&&) noexcept = default;
    P2pReplySender& operator=(P2pReplySender&&) noexcept = default;
    ~P2pReplySender() {
        // A sender that was moved from holds no reply and must not report itself gone while the
        // new holder can still answer.
        if (!reply_) return;
        std::lock_guard lock(reply_->mutex);
        reply_->sender_gone = true;
        reply_->changed.notify_all();
    }
    // A session nobody waits for any more is dropped here, which ends it.
    void send(std::variant<std::unique_ptr<P2pSession>, Error> answer) {
        // Declared outside the locked block, so the session's destructor, which takes the
        // session's own mutex, runs after the reply's mutex is free.
        std::unique_ptr<P2pSession> unwanted;
        {
            std::lock_guard lock(reply_->mutex);
            if (reply_->waiter_gone) {
                if (auto* s = std::get_if<0>(&answer)) unwanted = std::move(*s);
            } else {
                reply_->answer = std::move(answer);
            }
            reply_->changed.notify_all();
        }
    }

private:
    std::shared_ptr<P2pDialReply> reply_;
};

// Dropping a request, from the queue or in a task, destroys its reply sender and so wakes the
// dialling caller.
struct P2pDialRequest {
    model::EndpointAddress address;
    P2pReplySender reply;
};

// A bounded first-in first-out hand-over; closing keeps what waits in it
// unless asked to drop it.
template <class T>
class P2pChannel {
public:
    enum class Offer { taken, full, closed };
    // Moves from value only when it answers taken. After full or closed the caller still owns the
    // item and decides what becomes of it.
    Offer try_push(T& value) {
        std::lock_guard lock(mutex_);
        if (closed_) return Offer::closed;
        if (items_.size() >= kP2pQueue) return Offer::full;
        items_.push_back(std::move(value));
        changed_.notify_all();
        return Offer::taken;
    }
    // Blocks until an item comes; none once closed and empty.
    std::optional<T> pop() {
        std::unique_lock lock(mutex_);
        // Items win over closed: after close(false) those still queued come out one by one before
        // pop gives none.
        changed_.wait(lock, [&] { return !items_.empty() || closed_; });
        if (items_.empty()) return std::nullopt;
        T value = std::move(items_.front());
        items_.pop_front();
        return value;
    }
    std::size_t size() {
        std::lock_guard lock(mutex_);
        return items_.size();
    }
    void close(bool drop) {
        // Outlives the locked block, so the dropped items are destroyed without the channel's
        // mutex held; a dial request takes its reply's mutex as it goes.
        std::deque<T> dropped;
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
            if (drop) dropped.swap(items_);
            changed_.notify_all();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<T> items_;
    bool closed_ = false;
};

// Carries the start's outcome from the endpoint thread to start_p2p_endpoint: the route address,
// or the error. The two flags tell each side that the other has left, so neither relies on an
// answer that cannot come or be taken.
struct P2pStartResult {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<std::variant<std::string, Error>> value;
    bool thread_ended = false;
    bool starter_gone = false;
};

// What a P2pSession shares with its transfer task: the two queues, the
// deadline cell and the task's progress, behind one mutex.
struct P2pShared {
    std::mutex mutex;
    std::condition_variable changed;
    Clock::time_point deadline;
    bool deadline_poisoned = false;
    // Bounded by kP2pQueue chunks, whatever their size in bytes; the same holds for incoming.
    std::deque<Bytes> outgoing;
    bool session_gone = false;  // the session dropped both its ends
    std::deque<std::variant<Bytes, Error>> incoming;
    bool ended = false;     // the transfer task let go of both queues
    // Also set by a session's cutter, and by the transfer task itself to release its two threads.
    bool stopping = false;  // the endpoint stops: the task ends now
    bool sent = false;      // send direction ended
    bool received = false;  // receive direction ended
    bool failed = false;    // a direction failed
};

// Shared by the handle, the endpoint's thread, its two loops and their tasks, so it lives until
// the last of them lets go.
struct P2pCore {
    P2pTimings timings;
    // Set on the endpoint's thread before the loops start, which is why they use it without a
    // lock.
    std::shared_ptr<PeerTransport> transport;
    P2pChannel<P2pDialRequest> dial_queue;
    P2pChannel<std::unique_ptr<P2pSession>> inbox;
    // Dials and incoming sessions draw on separate slots, so neither kind can use up the other's.
    std::shared_ptr<P2pSlots> dial_slots = std::make_shared<P2pSlots>(kP2pSlots);
    std::shared_ptr<P2pSlots> accept_slots = std::make_shared<P2pSlots>(kP2pSlots);
    P2pTaskGroup tasks;
    std::mutex live_mutex;
    // Weak, so that the list does not keep the state of a finished session alive.
    std::vector<std::weak_ptr<P2pShared>> live;
    std::mutex shutdown_mutex;
    std::condition_variable shutdown_changed;
    bool shutdown = false;
    std::shared_ptr<P2pStartResult> start;

    void request_shutdown() {
        std::lock_guard lock(shutdown_mutex);
        shutdown = true;
        shutdown_changed.notify_all();
    }
};

// ---- slots

P2pSlots::Permit::~Permit() {
    // A permit without an owner has nothing to give back.
    if (!owner_) return;
    std::lock_guard lock(owner_->mutex_);
    ++owner_->free_;
}

// Does not wait: with no slot free the caller gets none at once and turns the work away.
std::optional<P2pSlots::Permit> P2pSlots::try_take(const std::shared_ptr<P2pSlots>& slots) {
    std::lock_guard lock(slots->mutex_);
    if (slots->free_ == 0) return std::nullopt;
    --slots->free_;
    return Permit(slots);
}

std::size_t P2pSlots::free() const {
    std::lock_guard lock(mutex_);
    return free_;
}

// ---- the blocking half

P2pSession::~P2pSession() {
    // Declared before the lock and so destroyed after it, which frees the unread chunks outside
    // the mutex. Chunks already written stay in outgoing: the transfer task still sends them
    // within the deadline.
    std::deque<std::variant<Bytes, Error>> dropped;
    std::lock_guard lock(shared_->mutex);
    shared_->session_gone = true;
    dropped.swap(shared_->incoming);
    shared_->changed.notify_all();
}

// The caller must hold the shared mutex, since both fields change from other threads.
void P2pSession::check_deadline() const {
    if (shared_->deadline_poisoned) throw Error("p2p session deadline unavailable");
    if (Clock::now() >= shared_->deadline) throw Error("p2p session deadline exceeded", kTimedOut);
}

std::size_t P2pSession::read(std::span<std::uint8_t> destination) {
    // Zero here says nothing about the end of the stream, and neither the deadline nor the queue
    // is looked at.
    if (destination.empty()) return 0;
    std::unique_lock lock(shared_->mutex);
    check_deadline();
    // The rest of the last chunk is served before the queue is touched.
    if (position_ == buffer_.size()) {
        // No limit of its own: a passing deadline ends the transfer task,
        // which lets go of the queue.
        shared_->changed.wait(lock, [&] { return !shared_->incoming.empty() || shared_->ended; });
        // Checked again after the wait, so a task that ended by its deadline shows up as a timeout
        // and not as the end of the stream.
        check_deadline();
        // The transfer task leaves incoming as it is when it ends, so chunks that arrived before
        // are read first and zero comes only after them.
        if (shared_->incoming.empty()) return 0;
        auto item = std::move(shared_->incoming.front());
        shared_->incoming.pop_front();
        // Makes room known to the receive direction, which may be waiting on a full queue.
        shared_->changed.notify_all();
        if (auto* failure = std::get_if<Error>(&item)) throw *failure;
        buffer_ = std::move(std::get<Bytes>(item));
        position_ = 0;
    }
    // A chunk of 10 bytes read into a destination of 4 comes out as 4, 4 and 2.
    const std::size_t n = std::min(destination.size(), buffer_.size() - position_);
    std::memcpy(destination.data(), buffer_.data() + position_, n);
    position_ += n;
    return n;
}

// Returns once the bytes are queued, not once they are sent. A later failure of the stream shows
// up in a following call.
std::size_t P2pSession::write(ByteView bytes) {
    std::unique_lock lock(shared_->mutex);
    check_deadline();
    // A full queue holds the writer back until send_direction takes a chunk or the transfer task
    // ends.
    shared_->changed.wait(lock, [&] { return shared_->outgoing.size() < kP2pQueue || shared_->ended; });
    if (shared_->ended) throw Error("p2p session closed");
    shared_->outgoing.emplace_back(bytes.begin(), bytes.end());
    shared_->changed.notify_all();
    // The wait above may have outlasted the deadline; that is reported even though the chunk is
    // already queued.
    check_deadline();
    return bytes.size();
}

// The instant is read as nanoseconds on steady_clock's own time line. With the deadline at 130 s,
// a move to 120 s is ignored when only_later is set and taken otherwise. A poisoned deadline stays
// poisoned.
void P2pSession::move_deadline(Instant instant, bool only_later) {
    std::lock_guard lock(shared_->mutex);
    if (shared_->deadline_poisoned) return;
    const Clock::time_point at{std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(instant))};
    if (at == shared_->deadline || (only_later && at < shared_->deadline)) return;
    // The transfer task waits until the deadline it last saw; woken, it
    // waits again until this one.
    shared_->deadline = at;
    shared_->changed.notify_all();
}

void P2pSession::extend_stream_deadline(Instant instant) { move_deadline(instant, true); }

void P2pSession::set_stream_deadline(Instant instant) { move_deadline(instant, false); }

std::function<void()> P2pSession::cutter() const {
    // Holds the state weakly, so the function may be kept and called after the session is gone,
    // when it does nothing.
    return [weak = std::weak_ptr<P2pShared>(shared_)] {
        if (auto shared = weak.lock()) {
            std::lock_guard lock(shared->mutex);
            shared->stopping = true;
            shared->changed.notify_all();
        }
    };
}

// From here on reads and writes fail, and the woken transfer task closes the stream as if its
// deadline had passed.
void P2pSession::poison_deadline() {
    std::lock_guard lock(shared_->mutex);
    shared_->deadline_poisoned = true;
    shared_->changed.notify_all();
}

// ---- the transfer task

namespace {

void send_direction(const std::shared_ptr<P2pShared>& shared, PeerStream& stream) {
    for (;;) {
        std::unique_lock lock(shared->mutex);
        // Queued chunks come before session_gone, so what was written before the session was
        // dropped still goes out. Stopping comes before both and abandons the queue.
        shared->changed.wait(lock,
                             [&] { return !shared->outgoing.empty() || shared->session_gone || shared->stopping; });
        if (shared->stopping) return;
        if (!shared->outgoing.empty()) {
            Bytes chunk = std::move(shared->outgoing.front());
            shared->outgoing.pop_front();
            shared->changed.notify_all();
            // The write may block, and the session and stream_pump need the mutex meanwhile.
            lock.unlock();
            try {
                // The stream may take only part of a chunk: of 100 bytes it may accept 60, and the
                // next write offers the other 40.
                ByteView left(chunk);
                while (!left.empty()) left = left.subspan(stream.write(left));
            } catch (const Error&) {
                std::lock_guard relock(shared->mutex);
                shared->failed = true;
                shared->changed.notify_all();
                return;
            }
            continue;
        }
        // Reached only when the session is gone and its queue is empty. The deadline is copied
        // while the lock is still held.
        const auto until = shared->deadline;
        lock.unlock();
        try {
            stream.finish();
        } catch (const Error&) {
            // the outcome of the finish is not waited on either
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        // Setting sent lets stream_pump close the stream, so it waits until the peer has read what
        // was sent, or the deadline comes. Less than a millisecond left rounds down to zero and
        // skips the wait.
        if (left.count() > 0) stream.wait_until_read(left);
        std::lock_guard relock(shared->mutex);
        shared->sent = true;
        shared->changed.notify_all();
        return;
    }
}

void receive_direction(const std::shared_ptr<P2pShared>& shared, PeerStream& stream) {
    Bytes buffer(kP2pReadBuffer, 0);
    // Queues one item for the session and gives false when nobody will take it. While the queue is
    // full it waits, so a slow reader also stops the reading from the stream.
    auto put = [&](std::variant<Bytes, Error> item) {
        std::unique_lock lock(shared->mutex);
        shared->changed.wait(
            lock, [&] { return shared->incoming.size() < kP2pQueue || shared->session_gone || shared->stopping; });
        if (shared->session_gone || shared->stopping) return false;
        shared->incoming.push_back(std::move(item));
        shared->changed.notify_all();
        return true;
    };
    for (;;) {
        std::size_t n = 0;
        try {
            n = stream.read(buffer);
        } catch (const Error& e) {
            // The failure takes its place in the queue behind the chunks already received, so the
            // session reads those first and then gets the error.
            put(io_error("read failed: " + e.message()));
            break;
        }
        if (n == 0) break;
        if (!put(Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n)))) break;
    }
    std::lock_guard lock(shared->mutex);
    shared->received = true;
    shared->changed.notify_all();
}

// Supervises the two directions and decides when the session is over: on a stop, a failed send, a
// finished send or the deadline. It closes the stream before it joins the threads, because either
// may still be blocked inside the stream.
void stream_pump(const std::shared_ptr<P2pShared>& shared, std::shared_ptr<PeerStream> stream,
                 P2pSlots::Permit permit) {
    // Both threads refer to this function's own variables, which is sound because they are joined
    // before it returns.
    std::thread sender([&] { send_direction(shared, *stream); });
    std::thread receiver([&] { receive_direction(shared, *stream); });
    bool deadline_passed = false;
    bool stopped = false;
    {
        std::unique_lock lock(shared->mutex);
        for (;;) {
            // Looked at first, so that a stop is reported to the peer as such even when the
            // deadline has passed too.
            if (shared->stopping) {
                stopped = true;
                break;
            }
            // The end of receiving alone does not finish the task, since the session may still
            // have bytes to send.
            if (shared->failed || (shared->sent && (shared->received || shared->session_gone))) break;
            // A poisoned cell counts as a deadline of now.
            if (shared->deadline_poisoned || Clock::now() >= shared->deadline) {
                deadline_passed = true;
                break;
            }
            // Woken by every change of the shared state, a moved deadline included, the loop
            // judges everything afresh and waits for the deadline then in force.
            shared->changed.wait_until(lock, shared->deadline);
        }
    }
    if (deadline_passed)
        stream->close(0, "session deadline exceeded");
    else
        stream->close(0, stopped ? "endpoint closed" : "");
    {
        std::lock_guard lock(shared->mutex);
        // Stopping releases the two directions from their waits, and ended releases a session
        // blocked in read or write.
        shared->stopping = true;
        shared->ended = true;
        shared->outgoing.clear();
        shared->changed.notify_all();
    }
    sender.join();
    receiver.join();
    // The stream is let go before the permit, so the slot does not come free while this task still
    // holds the connection.
    stream.reset();
    (void)permit;  // released as the task ends
}

// Makes the session and starts its transfer task; a stopping endpoint gives
// a session that is already over.
std::unique_ptr<P2pSession> open_p2p_session(P2pCore& core, std::unique_ptr<PeerStream> stream,
                                             P2pSlots::Permit permit) {
    auto shared = std::make_shared<P2pShared>();
    // The time limit starts anew here, whatever the connecting has already used.
    shared->deadline = Clock::now() + core.timings.session_time_limit;
    {
        std::lock_guard lock(core.live_mutex);
        // Entries of finished sessions are cleared as new ones come, which keeps the list near the
        // number of live ones.
        std::erase_if(core.live, [](const std::weak_ptr<P2pShared>& w) { return w.expired(); });
        core.live.push_back(shared);
    }
    // A std::function needs a copyable body, but the permit can only be moved. Both it and the
    // stream travel in a shared pair and are moved out when the task runs.
    auto held = std::make_shared<std::pair<std::shared_ptr<PeerStream>, std::optional<P2pSlots::Permit>>>(
        std::shared_ptr<PeerStream>(std::move(stream)), std::move(permit));
    const bool started =
        core.tasks.spawn([shared, held] { stream_pump(shared, std::move(held->first), std::move(*held->second)); });
    // The task group has closed, so no transfer task will serve this session. With ended set, its
    // read gives zero and its write throws, where both would otherwise block.
    if (!started) {
        held->first->close(0, "endpoint closed");
        std::lock_guard lock(shared->mutex);
        shared->ended = true;
    }
    return std::make_unique<P2pSession>(shared);
}

void stop_live_sessions(P2pCore& core) {
    // The list is taken out first, so that live_mutex is not held while each session's own mutex
    // is taken.
    std::vector<std::weak_ptr<P2pShared>> live;
    {
        std::lock_guard lock(core.live_mutex);
        live.swap(core.live);
    }
    for (auto& w : live) {
        if (auto shared = w.lock()) {
            std::lock_guard lock(shared->mutex);
            shared->stopping = true;
            shared->changed.notify_all();
        }
    }
}

// ---- dialling and accepting on the endpoint's side

void dial_service(const std::shared_ptr<P2pCore>& core) {
    // This loop only takes requests and hands them on. Connecting happens in a task, so one slow
    // peer does not hold up the dials behind it.
    for (;;) {
        if (core->timings.before_take) core->timings.before_take();
        std::optional<P2pDialRequest> request = core->dial_queue.pop();
        if (!request) return;
        {
            // The queue is closed a moment after the stop is asked for; a
            // dial taken in between is not started, and its caller hears
            // that the endpoint stopped.
            std::lock_guard lock(core->shutdown_mutex);
            // Returning destroys the request, and its caller gets the error of an endpoint that
            // stopped before dialling.
            if (core->shutdown) return;
        }
        // The permit goes from the dial to the session's transfer task, so the limit covers
        // connections being made and sessions that are open, together.
        std::optional<P2pSlots::Permit> permit = P2pSlots::try_take(core->dial_slots);
        if (!permit) {
            request->reply.send(io_error("session limit reached; retry later"));
            continue;
        }
        auto held = std::make_shared<std::pair<P2pDialRequest, std::optional<P2pSlots::Permit>>>(std::move(*request),
                                                                                                 std::move(permit));
        // If the group refuses the task, held is destroyed with the reply inside it, and the
        // caller is woken all the same.
        core->tasks.spawn([core, held] {
            // The time limit for connecting counts from the start of the task, not from when the
            // request was queued.
            const auto deadline = Clock::now() + core->timings.session_time_limit;
            std::unique_ptr<PeerStream> stream;
            try {
                stream = core->transport->connect(held->first.address, deadline);
            } catch (const Error& e) {
                {
                    // An endpoint that stops cuts its dials short: their
                    // callers hear that it stopped.
                    std::lock_guard lock(core->shutdown_mutex);
                    if (core->shutdown) return;
                }
                // Either sign is enough: the transport's own timeout mark, or a failure that
                // arrived after the deadline.
                const bool late = e.carries(kTimedOut) || Clock::now() >= deadline;
                held->first.reply.send(late ? io_error("connection timed out")
                                            : io_error("connect failed: " + e.message()));
                return;
            }
            // A connection that succeeds too late is closed and reported like one that timed out.
            if (Clock::now() >= deadline) {
                stream->close(0, "");
                held->first.reply.send(io_error("connection timed out"));
                return;
            }
            held->first.reply.send(open_p2p_session(*core, std::move(stream), std::move(*held->second)));
        });
    }
}

// Runs as a task because accepting one attempt can take up to the session time limit, and the loop
// must go on serving others. On failure the permit goes back as the function returns.
void accept_incoming(const std::shared_ptr<P2pCore>& core, std::unique_ptr<PeerAttempt> attempt,
                     P2pSlots::Permit permit) {
    std::unique_ptr<PeerStream> stream;
    try {
        stream = attempt->accept(Clock::now() + core->timings.session_time_limit);
    } catch (const Error&) {
        return;  // the dialler learns nothing more than the closed connection
    }
    std::unique_ptr<P2pSession> session = open_p2p_session(*core, std::move(stream), std::move(permit));
    // A full or closed inbox drops the session, which closes its connection.
    (void)core->inbox.try_push(session);
}

void accept_loop(const std::shared_ptr<P2pCore>& core) {
    for (;;) {
        // Blocks until a peer knocks. A null attempt ends the loop, which run_p2p_endpoint counts
        // on when it closes the transport and then joins this thread.
        std::unique_ptr<PeerAttempt> attempt = core->transport->accept();
        if (!attempt) return;
        std::optional<P2pSlots::Permit> permit = P2pSlots::try_take(core->accept_slots);
        if (!permit) {
            // With no slot free the attempt is refused here, on the loop's thread, without
            // starting a task.
            attempt->refuse();
            continue;
        }
        auto held = std::make_shared<std::pair<std::unique_ptr<PeerAttempt>, std::optional<P2pSlots::Permit>>>(
            std::move(attempt), std::move(permit));
        core->tasks.spawn([core, held] { accept_incoming(core, std::move(held->first), std::move(*held->second)); });
    }
}

void send_start(P2pStartResult& start, std::variant<std::string, Error> value, bool* taken) {
    std::lock_guard lock(start.mutex);
    // Told under the same lock that guards the starter's leaving, so the two sides cannot
    // disagree: either the starter finds the value, or this side learns it has gone.
    if (taken) *taken = !start.starter_gone;
    if (!start.starter_gone) start.value = std::move(value);
    start.changed.notify_all();
}

// Body of the endpoint's thread: it brings the transport up, answers the starter once, serves
// until shutdown and then takes everything down. When a step of the start fails, the starter gets
// the error and the function returns without starting the loops.
void run_p2p_endpoint(const std::shared_ptr<P2pCore>& core, const SecretBytes& key,
                      const std::optional<http::Url>& relay, const PeerTransportFactory& factory) {
    P2pStartResult& start = *core->start;
    try {
        core->transport = factory(key, relay);
        core->transport->bind();
    } catch (const Error& e) {
        send_start(start, io_error("bind failed: " + e.message()), nullptr);
        return;
    }
    if (!core->transport->wait_online(core->timings.readiness_wait)) {
        send_start(
            start,
            Error("p2p no relay answered within " + std::to_string(core->timings.readiness_wait.count() / 1000) + " s",
                  kNoRelayAnswered),
            nullptr);
        core->transport->close();
        return;
    }
    std::variant<std::string, Error> address = std::string();
    try {
        address = model::format_route_address(core->transport->own_address());
    } catch (const Error& e) {
        address = e;
    }
    // Noted before the address is moved away to the starter.
    const bool formatted = address.index() == 0;
    bool taken = false;
    send_start(start, std::move(address), &taken);
    // Without a starter to take the address there will be no handle to close the endpoint later,
    // so it closes itself now.
    if (!taken || !formatted) {
        core->transport->close();
        return;
    }
    std::thread acceptor([core] {
        set_current_thread_name("korvale-p2p");
        accept_loop(core);
    });
    std::thread dialler([core] {
        set_current_thread_name("korvale-p2p");
        dial_service(core);
    });
    {
        // The thread rests here for as long as the endpoint serves.
        std::unique_lock lock(core->shutdown_mutex);
        core->shutdown_changed.wait(lock, [&] { return core->shutdown; });
    }
    // Requests still queued are dropped with their replies; their callers
    // learn that the endpoint stopped.
    core->dial_queue.close(true);
    // Both loops need their source closed before they can be joined: the dialler leaves when its
    // queue is closed and the acceptor when the transport is.
    core->transport->close();
    acceptor.join();
    dialler.join();
    // Has to come before join_all, which would otherwise wait for open sessions to run to their
    // own end.
    stop_live_sessions(*core);
    core->tasks.join_all();
    stop_live_sessions(*core);
    // Closed last and without dropping, so sessions already accepted can still be taken out. Their
    // transfer tasks have ended by then.
    core->inbox.close(false);
}

}  // namespace

// ---- the handle

P2pEndpoint::P2pEndpoint(std::shared_ptr<P2pCore> core, std::string route_address, std::thread thread)
    : core_(std::move(core)), route_address_(std::move(route_address)), thread_(std::move(thread)) {}

P2pEndpoint::~P2pEndpoint() { close_and_wait_p2p_endpoint(*this); }

// Asks for the stop and waits for the thread. Swapping the thread out under the mutex means one
// caller joins it; another finds nothing left and returns without waiting.
void close_and_wait_p2p_endpoint(P2pEndpoint& endpoint) {
    close_p2p_endpoint(endpoint);
    std::thread thread;
    {
        std::lock_guard lock(endpoint.thread_mutex_);
        thread.swap(endpoint.thread_);
    }
    if (thread.joinable()) {
        // A thread cannot join itself, which would happen if the last handle were released on the
        // endpoint's own thread.
        if (thread.get_id() == std::this_thread::get_id())
            join_at_exit(std::move(thread));
        else
            thread.join();
    }
}

void P2pEndpoint::poison_inbox() {
    std::lock_guard lock(inbox_mutex_);
    inbox_poisoned_ = true;
}

void close_p2p_endpoint(P2pEndpoint& endpoint) {
    {
        std::lock_guard lock(endpoint.shutdown_mutex_);
        // Only the first call passes the request on; later ones return at once. None of them waits
        // for the endpoint to end.
        if (endpoint.shutdown_sent_) return;
        endpoint.shutdown_sent_ = true;
    }
    endpoint.core_->request_shutdown();
}

std::unique_ptr<P2pSession> next_p2p_session(P2pEndpoint& endpoint) {
    // Held through the blocking pop, so callers take turns, and poison_inbox has to wait until the
    // current one has its session or its error.
    std::lock_guard lock(endpoint.inbox_mutex_);
    if (endpoint.inbox_poisoned_) throw io_error("inbox poisoned");
    std::optional<std::unique_ptr<P2pSession>> session = endpoint.core_->inbox.pop();
    if (!session) throw io_error("endpoint closed");
    return std::move(*session);
}

std::unique_ptr<SessionStream> p2p_dial_from_thread(P2pEndpoint& endpoint, std::string_view route_address) {
    // A malformed address throws here, before anything is queued.
    model::EndpointAddress address = model::parse_route_address(route_address);
    auto reply = std::make_shared<P2pDialReply>();
    P2pDialRequest request{std::move(address), P2pReplySender(reply)};
    switch (endpoint.core().dial_queue.try_push(request)) {
        case P2pChannel<P2pDialRequest>::Offer::closed: throw io_error("endpoint is not running");
        case P2pChannel<P2pDialRequest>::Offer::full: throw io_error("dial queue full; retry later");
        case P2pChannel<P2pDialRequest>::Offer::taken: break;
    }
    std::unique_lock lock(reply->mutex);
    // Has no time limit of its own. It ends because each path of a dial either sends an answer or
    // destroys the sender.
    reply->changed.wait(lock, [&] { return reply->answer.has_value() || reply->sender_gone; });
    // Set under the lock that send takes, so an answer that came later would be dropped and not
    // stored for nobody.
    reply->waiter_gone = true;
    if (!reply->answer) throw io_error("endpoint stopped before dialling");
    auto answer = std::move(*reply->answer);
    lock.unlock();
    if (auto* failure = std::get_if<Error>(&answer)) throw *failure;
    return std::move(std::get<0>(answer));
}

// This count and the two below are snapshots that may be out of date by the time the caller looks
// at them.
std::size_t p2p_free_dial_slots(P2pEndpoint& endpoint) { return endpoint.core().dial_slots->free(); }
std::size_t p2p_free_accept_slots(P2pEndpoint& endpoint) { return endpoint.core().accept_slots->free(); }
std::size_t p2p_waiting_dials(P2pEndpoint& endpoint) { return endpoint.core().dial_queue.size(); }

std::shared_ptr<P2pEndpoint> start_p2p_endpoint(std::string_view transport_secret,
                                                const std::optional<std::string>& relay,
                                                const PeerTransportFactory& factory, const P2pTimings& timings) {
    std::optional<http::Url> relay_url;
    // The relay and the key are parsed before the thread starts, so bad input throws with nothing
    // to undo.
    if (relay) relay_url = parse_relay_url(*relay);
    SecretBytes key = model::endpoint_secret_key(transport_secret);

    auto core = std::make_shared<P2pCore>();
    core->timings = timings;
    core->start = std::make_shared<P2pStartResult>();
    std::shared_ptr<P2pStartResult> start = core->start;
    std::thread thread;
    try {
        // Everything is captured by value, because the thread may outlive this call when the start
        // takes too long.
        thread = spawn_named("korvale-p2p", [core, key, relay_url, factory, start] {
            try {
                run_p2p_endpoint(core, key, relay_url, factory);
            } catch (...) {
                // Reached by failures that run_p2p_endpoint does not turn into an answer. The
                // transport may not have been made yet.
                if (core->transport) core->transport->close();
            }
            std::lock_guard lock(start->mutex);
            // Set however the thread ends, so the starter does not sit out the whole wait for an
            // answer that cannot come.
            start->thread_ended = true;
            start->changed.notify_all();
        });
    } catch (const std::system_error& e) {
        throw os_error(e.code());
    }

    std::unique_lock lock(start->mutex);
    const bool answered = start->changed.wait_for(lock, timings.start_wait,
                                                  [&] { return start->value.has_value() || start->thread_ended; });
    if (!answered || !start->value) {
        // Set while the lock is held, so a send_start that comes later finds it and the endpoint
        // closes instead of serving without a handle.
        start->starter_gone = true;
        lock.unlock();
        // Not joined here, since the thread may still be waiting for a relay and would hold the
        // caller beyond start_wait.
        join_at_exit(std::move(thread));  // it finishes its own wait and ends
        core->request_shutdown();
        throw Error("p2p endpoint did not become reachable in time",
                    Error(answered ? "the endpoint thread ended without an answer" : "timed out"));
    }
    auto value = std::move(*start->value);
    lock.unlock();
    if (auto* failure = std::get_if<Error>(&value)) {
        // After sending an error the thread only cleans up and returns, so it can be joined at
        // once.
        thread.join();
        throw *failure;
    }
    return std::make_shared<P2pEndpoint>(core, std::move(std::get<std::string>(value)), std::move(thread));
}

}  // namespace korvale::network
