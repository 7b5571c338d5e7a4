#pragma once
// The frame of a peer program of the two-process tests: its arguments, and
// a failure reported as the last line of output.
#include <exception>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace korvale::testing_support {

// The value that follows the option at args[i]; i moves onto it.
inline std::string option_value(const std::vector<std::string>& args, std::size_t& i) {
    if (i + 1 >= args.size()) throw Error("missing value of " + args[i]);
    return args[++i];
}

// Runs the program on its arguments; any failure becomes the last line,
// "error: <full text>", and exit status 1.
inline int peer_main(int argc, char** argv, const std::function<int(const std::vector<std::string>&)>& run) {
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const Error& e) {
        std::cout << "error: " << e.full_text() << std::endl;
    } catch (const std::exception& e) {
        std::cout << "error: " << e.what() << std::endl;
    }
    return 1;
}

}  // namespace korvale::testing_support
