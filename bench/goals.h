#pragma once
// Each benchmark names the goal it is held to; the table prints it beside the measured value.

#include <map>
#include <string>

namespace telvora::bench {

std::map<std::string, std::string> &goals();

struct Goal {
    Goal(const std::string &benchmark, const std::string &goal) { goals()[benchmark] = goal; }
};

} // namespace telvora::bench
