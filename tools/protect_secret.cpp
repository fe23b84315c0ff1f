// Prints the protected form of a client secret read from standard input (one
// line), as the settings window would store it in config.ini. The secret is
// read from standard input so that it never shows in a process list.
#include "secret.hpp"

#include <iostream>
#include <stdexcept>
#include <string>

int main() {
    std::string secret;
    std::getline(std::cin, secret);
    if (!secret.empty() && secret.back() == '\r') secret.pop_back();
    try {
        std::cout << voz::protect_secret(secret) << '\n';
    } catch (const std::runtime_error &error) {
        std::cerr << "voztrama-protect: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
