#pragma once
// Waits for a state another thread or program reaches: polls pred until it
// holds or a minute has passed, and says whether it held.
#include <chrono>
#include <thread>

namespace korvale::testing_support {

template <class Pred>
bool eventually(Pred pred) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < until) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return pred();
}

}  // namespace korvale::testing_support
