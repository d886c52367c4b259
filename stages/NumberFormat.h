#pragma once
// Number texts of the panels.
#include <cstdint>
#include <string>

namespace stages {

// "#,##0": a whole number with thousands grouping ("12,345", "-1,000", "0").
std::string formatGrouped(std::int64_t value);

}  // namespace stages
