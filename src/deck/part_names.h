#pragma once
// Part names of keyword decks and d3plot databases, as the model file and
// the scenes use them: one word per part, unique among the model's parts,
// of characters that may stand in a VRML or X3D node name.

#include <cstdint>
#include <string>
#include <vector>

#include "deck/deck_model.h"

namespace quarvis {

// The title's words joined with "_", with every character that cannot stand
// in a VRML or X3D node name (" # ' , . [ \ ] { } < > &, control bytes and
// bytes outside printable ASCII) as "_": "Front  door " -> "Front_door",
// "material type # 3" -> "material_type___3"; "" -> "Part_<id>".
std::string PartNameFromTitle(const std::string& title, std::int64_t id);

// Makes the names of parts unique: a name that one part holds stays; parts
// that share a name are named "<name>_<id>" (with "_2", "_3" … after it in
// the rare case that this is another part's name too). Returns one line per
// shared name for the step log, "parts 12, 13 share the name Shell: named
// Shell_12, Shell_13", in the order the names first occur.
std::vector<std::string> MakePartNamesUnique(std::vector<PartRecord>& parts);

}  // namespace quarvis
