#pragma once
// Hand-written stand-ins for the QRZ XML and HamQTH services: each knows one
// password, hands out numbered session keys, can be told to call the next
// queries' keys expired, and answers in the shapes the services use. A
// FakeFetcher routes addresses to them, so the protocol runs without HTTP;
// the HTTPS fakes serve the same answers.
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/error.hpp"
#include "base/time.hpp"
#include "http/services.hpp"
#include "http/web_fetch.hpp"
#include "model/lookup_records.hpp"

namespace korvale::lookup::testing {

// The moment the lookup tests ask at, 2024-05-01T12:00:00Z.
inline constexpr UtcTime kAt{1714564800, 0};

inline std::string percent_decode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The query of an address as name → decoded value.
inline std::map<std::string, std::string> query_of(std::string_view url) {
    std::map<std::string, std::string> out;
    const auto q = url.find('?');
    if (q == std::string_view::npos) return out;
    std::string_view rest = url.substr(q + 1);
    while (!rest.empty()) {
        const auto end = rest.find_first_of(";&");
        const std::string_view pair = rest.substr(0, end);
        const auto eq = pair.find('=');
        out[std::string(pair.substr(0, eq))] =
            eq == std::string_view::npos ? std::string() : percent_decode(pair.substr(eq + 1));
        if (end == std::string_view::npos) break;
        rest = rest.substr(end + 1);
    }
    return out;
}

class FakeDirectory {
public:
    explicit FakeDirectory(model::Provider provider, std::string key_prefix = "") : provider_(provider) {
        key_prefix_ = key_prefix.empty() ? (provider == model::Provider::qrz ? "QrzSessKey" : "HqSessId") : key_prefix;
    }

    std::string username = "sp5abc";
    std::string password = "pa;ss&w=rd";
    // Callsign (upper case) → the inner XML of its record.
    std::map<std::string, std::string> records;
    // So many queries from now are answered as an expired session.
    int expire_next = 0;
    // A QRZ session message, such as a subscription notice.
    std::string session_message;
    // Answer every query with this error text instead.
    std::string query_error;

    int sign_ins() const { return sign_ins_; }
    int queries() const { return queries_; }
    std::string last_key() const { return fmt::format("{}{}", key_prefix_, sign_ins_); }

    // The answer to a path and query (everything after the host).
    std::string answer(std::string_view url) {
        const auto q = query_of(url);
        const bool qrz = provider_ == model::Provider::qrz;
        const std::string user = q.count(qrz ? "username" : "u") ? q.at(qrz ? "username" : "u") : "";
        if (!user.empty()) {
            const std::string pass = q.count(qrz ? "password" : "p") ? q.at(qrz ? "password" : "p") : "";
            if (user != username || pass != password)
                return qrz ? wrap_qrz("<Session><Error>Username/password incorrect</Error></Session>")
                           : wrap_hq("<session><error>Wrong user name or password</error></session>");
            ++sign_ins_;
            keys_.insert(last_key());
            return qrz ? wrap_qrz(fmt::format("<Session><Key>{}</Key><Count>12</Count></Session>", last_key()))
                       : wrap_hq(fmt::format("<session><session_id>{}</session_id></session>", last_key()));
        }
        ++queries_;
        const std::string key = q.count(qrz ? "s" : "id") ? q.at(qrz ? "s" : "id") : "";
        const std::string call = q.count("callsign") ? q.at("callsign") : "";
        if (expire_next > 0 || !keys_.count(key)) {
            if (expire_next > 0) --expire_next;
            keys_.erase(key);
            return qrz ? wrap_qrz("<Session><Error>Session Timeout</Error></Session>")
                       : wrap_hq("<session><error>Session does not exist or expired</error></session>");
        }
        if (!query_error.empty())
            return qrz ? wrap_qrz(fmt::format("<Session><Error>{}</Error></Session>", query_error))
                       : wrap_hq(fmt::format("<session><error>{}</error></session>", query_error));
        const auto found = records.find(call);
        if (found == records.end())
            return qrz ? wrap_qrz(
                             fmt::format("<Session><Error>Not found: {}</Error><Key>{}</Key></Session>", call, key))
                       : wrap_hq("<session><error>Callsign not found</error></session>");
        if (qrz) {
            const std::string message =
                session_message.empty() ? "" : fmt::format("<Message>{}</Message>", session_message);
            return wrap_qrz(
                fmt::format("<Callsign>{}</Callsign><Session><Key>{}</Key>{}</Session>", found->second, key, message));
        }
        return wrap_hq(fmt::format("<search>{}</search>", found->second));
    }

private:
    static std::string wrap_qrz(const std::string& inner) {
        return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<QRZDatabase version=\"1.34\" "
               "xmlns=\"http://xmldata.qrz.com\">\n" +
               inner + "\n</QRZDatabase>\n";
    }
    static std::string wrap_hq(const std::string& inner) {
        return "<?xml version=\"1.0\"?>\n<HamQTH version=\"2.8\" xmlns=\"https://www.hamqth.com\">\n" + inner +
               "\n</HamQTH>\n";
    }

    model::Provider provider_;
    std::string key_prefix_;
    int sign_ins_ = 0;
    int queries_ = 0;
    std::set<std::string> keys_;
};

// The fetcher over fake directories, by the directories' base addresses. A
// directory can be slowed or held.
class FakeFetcher final : public http::WebFetcher {
public:
    struct Seen {
        std::string url;
        std::chrono::milliseconds limit;  // 8 s for the operations without one
    };

    void route(model::Provider provider, FakeDirectory* directory) {
        std::lock_guard lock(mutex_);
        routes_[provider] = directory;
    }
    // Answers only after `delay`; a delay past the request's limit fails it
    // as timed out when the limit passes.
    void delay(model::Provider provider, std::chrono::milliseconds delay) {
        std::lock_guard lock(mutex_);
        delays_[provider] = delay;
    }
    // Holds every request, whatever its limit, until let go.
    void hang(model::Provider provider, bool on) {
        std::lock_guard lock(mutex_);
        hung_[provider] = on;
        changed_.notify_all();
    }
    // Requests being held by a hang.
    int held() const {
        std::lock_guard lock(mutex_);
        return held_;
    }
    std::vector<Seen> seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }

    std::string fetch_text(const std::string& url) const override {
        return fetch(url, std::chrono::milliseconds(8000));
    }
    std::string fetch_text_within(const std::string& url, std::chrono::milliseconds limit) const override {
        return fetch(url, std::min(limit, std::chrono::milliseconds(8000)));
    }
    std::string fetch_large(const std::string& url, std::uint64_t) const override {
        return fetch(url, std::chrono::milliseconds(120000));
    }

private:
    std::string fetch(const std::string& url, std::chrono::milliseconds limit) const {
        std::unique_lock lock(mutex_);
        seen_.push_back({url, limit});
        for (const auto provider : {model::Provider::qrz, model::Provider::ham_qth}) {
            const std::string base =
                http::service_base(provider == model::Provider::qrz ? http::Service::qrz_xml : http::Service::hamqth);
            if (url.rfind(base + "/", 0) != 0) continue;
            if (hung_[provider]) {
                ++held_;
                changed_.wait(lock, [&] { return !hung_[provider]; });
                --held_;
            }
            const auto wait = delays_[provider];
            if (wait > std::chrono::milliseconds::zero()) {
                const bool late = wait >= limit;
                const auto until = std::chrono::steady_clock::now() + std::min(wait, limit);
                changed_.wait_until(lock, until, [] { return false; });
                if (late) throw Error("operation timed out");
            }
            const auto r = routes_.find(provider);
            if (r == routes_.end() || r->second == nullptr) throw Error("could not resolve host");
            return r->second->answer(std::string_view(url).substr(base.size()));
        }
        throw Error("could not resolve host");
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable std::map<model::Provider, std::chrono::milliseconds> delays_;
    mutable std::map<model::Provider, bool> hung_;
    mutable int held_ = 0;
    std::map<model::Provider, FakeDirectory*> routes_;
    mutable std::vector<Seen> seen_;
};

}  // namespace korvale::lookup::testing
