/*
 * Measures a condition tree's depth and part count by recursion over its sub-conditions and a not
 * node's inner one, and refuses trees over either limit.
 */
#include "profile/cond_shape.h"

#include <algorithm>

namespace korrimand {
namespace {

int condition_depth(const Cond& cond) {
  int deepest = 0;
  for (const auto& part : cond.conditions) deepest = std::max(deepest, condition_depth(part));
  if (cond.type == CondType::not_) deepest = std::max(deepest, condition_depth(*cond.condition));
  // Each node counts as one level and one part: not(and(a, b)) is 3 deep and has 4 parts.
  return deepest + 1;
}

int condition_parts(const Cond& cond) {
  int parts = 1;
  for (const auto& part : cond.conditions) parts += condition_parts(part);
  if (cond.type == CondType::not_) parts += condition_parts(*cond.condition);
  return parts;
}

}  // namespace

Status check_condition_shape(const Cond& cond) {
  if (condition_depth(cond) > max_condition_depth) {
    return fail("a condition nested more than {} deep is not readable", max_condition_depth);
  }
  if (condition_parts(cond) > max_condition_parts) {
    return fail("a condition of more than {} parts is not readable", max_condition_parts);
  }
  return {};
}

}  // namespace korrimand
