#pragma once
// Step 1's in-memory model, read back from the model file.

#include <cstdint>
#include <string>
#include <vector>

#include "common/id_index.h"
#include "common/vec3.h"

namespace quarvis {

// Element as Step 1 keeps it: kNOD is the code (2 beam, 4 shell, 6 wedge,
// 8 hexahedron); part is the part index (part number - 1); nodes are node
// record indexes (the reader resolves each node number once, so that later
// passes index tables directly whatever the numbering); unused node places
// hold -1.
struct SceneElement {
  std::int32_t kNOD = 0;
  std::int32_t part = 0;
  std::int32_t nodes[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

// A part slot that a part line names.
struct PartSlot {
  std::int32_t index = 0;      // part number - 1
  std::string name;            // scene name: "part_" + deck name with unsafe characters as "_"
  std::int32_t delete_flag = 0;
  double delete_time = 0.0;    // meaningful when delete_flag is 1
  std::string file_name;       // the name as the model file writes it
};

// One part set of the model file: its members share a colour mode.
struct PartSet {
  std::int32_t index = 0;  // position in the set section, from 0
  std::string name;
  std::string mode;        // "blank", "defaultSameColor", "givenSameColor" or a texture address
  Vec3 colour{1.0, 1.0, 1.0};
  std::vector<std::int32_t> members;  // part indices, in file order
};

struct ModelTables {
  std::int32_t NNOD = 0, NNOD_temp = 0, NELE = 0, NPAT = 0, NPAT_temp = 0, NTIM = 0, NSEC = 0;
  std::vector<std::int32_t> node_numbers;  // per node record, file order
  std::vector<Vec3> nodeXYZ;               // per node record
  std::vector<SceneElement> elements;
  std::vector<PartSlot> parts;             // named slots, ascending index, one per slot
  std::vector<std::int32_t> stepIncrement; // NTIM spacing factors, each at least 1
  std::vector<PartSet> part_sets;

  // Node record index of a node number, -1 when no record carries it (the
  // later of two records with one number wins).
  std::int32_t NodeRecord(std::int32_t number) const;
  // The same, trying first the run of consecutive numbers that the previous
  // lookup with this hint found: the nodes of neighbouring elements mostly
  // lie in one run. hint starts at 0.
  std::int32_t NodeRecord(std::int32_t number, std::size_t& hint) const;
  // Position in parts of a part index, -1 when no part line names it.
  std::int32_t PartPosition(std::int32_t index) const;

  // Lookup tables, built by BuildIndexes() once the records are read.
  void BuildIndexes();

 private:
  // Records that carry consecutive numbers: number first + i is record
  // record + i for i < length.
  struct NodeRun {
    std::int32_t first, record, length;
  };
  std::vector<std::int32_t> node_by_number_;  // dense, or empty when sparse
  std::vector<NodeRun> runs_;                 // sparse numbers in few runs, by first number
  IdIndex sparse_;                            // sparse lookup otherwise
};

}  // namespace quarvis
