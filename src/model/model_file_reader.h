#pragma once
// Reader of the model file (BASE.DAT) into Step 1's tables.
//
// The file is user-editable, so everything is checked: every read, the
// counts against the records found (each section must be followed by the
// next "**" header line, and nothing but blank lines may follow the last
// part set), element node numbers within 1..NNOD with a node record, and the
// part numbers of elements, part lines and set members within 1..NPAT.
// Counts that the file could not possibly hold are refused before anything
// is sized from them. A fault gives an InputError naming the line, what was
// expected and what was found.

#include <functional>
#include <string>

#include "common/input_error.h"
#include "model/model_tables.h"

namespace quarvis {

enum class ModelReadStatus { kOk, kCannotOpen, kBroken };

// nodes_read, when given, is called once the node records and their index
// are complete (NNOD_temp, NTIM and the nodes may be used from then on, while
// the rest is read).
ModelReadStatus ReadModelFile(const std::string& path, ModelTables& model, InputError& error,
                              const std::function<void()>& nodes_read = nullptr);

// Scene name of a deck part name: "part_" followed by the name, with every
// character that cannot stand in a scene node name or a single-quoted script
// string (blanks, control characters, " # ' , . [ \ ] { } < > &) as "_".
std::string SceneName(std::string_view deck_name);

}  // namespace quarvis
