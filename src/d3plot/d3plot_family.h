#pragma once
// The files of a d3plot family: the root, then the root's name followed by
// 01 ... 99, 100 ... 999 (and further numbers), in the order of their numbers.
//
// Members are found by listing the root's folder for the root's name followed
// by digits, written the way the solver writes them (two digits below 100, no
// leading zero above); names are compared with their letter case. A gap in the
// numbering (01, 02 and 04 present, 03 missing) is an InputError naming the
// missing member, never a silently shorter family.

#include <string>
#include <vector>

#include "common/input_error.h"

namespace quarvis {

// The path of the root's member with number `number` (1 or more).
std::string D3plotMemberPath(const std::string& root, int number);

// Fills `members` with the root and its numbered members in order. False with
// `error` set when the root does not exist or a member is missing.
bool FindD3plotMembers(const std::string& root, std::vector<std::string>& members, InputError& error);

// The root and every numbered member present, in the order of their numbers,
// gaps and all: for callers that choose the members themselves. False with
// `error` set when the root does not exist or its folder cannot be listed.
bool ListD3plotMembers(const std::string& root, std::vector<std::string>& members, std::vector<long>& numbers,
                       InputError& error);

// The root of the family that `path` is a numbered member of ("run/d3plot"
// for "run/d3plot05"), when that root exists and begins like a d3plot; empty
// otherwise.
std::string D3plotRootOfMember(const std::string& path);

}  // namespace quarvis
