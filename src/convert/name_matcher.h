// Finds, in one pass over a line, where each of a fixed set of names first
// occurs (an Aho–Corasick automaton over bytes). The cost of a search depends
// on the line and on what it finds, not on the number of names.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qv {

class NameMatcher {
 public:
  // Where a name first occurs: its id (its index in the names given to the
  // matcher) and the 0-based position of the occurrence's first byte.
  struct Occurrence {
    std::uint32_t id;
    std::size_t position;
  };

  // What one search found, reused from line to line.
  class Found {
   public:
    // The names that occur, each once, at its leftmost occurrence, in the
    // order in which those occurrences end.
    const std::vector<Occurrence>& occurrences() const { return occurrences_; }

   private:
    friend class NameMatcher;
    std::vector<Occurrence> occurrences_;
    std::vector<std::uint32_t> stamp_;  // == generation_: the name was found in this search
    std::uint32_t generation_ = 0;
  };

  // `names` are distinct; empty names are never found. The views must stay
  // valid while the matcher is used.
  explicit NameMatcher(std::span<const std::string_view> names);

  // Bytes are compared one by one, so a name may be found starting on the
  // second byte of a double-byte character.
  //   names {"TP", "P", "TPX"}, "A TP TP" -> TP at 2, P at 3
  //   names {"\x41\x41"}, "\x83\x41\x41"  -> at 1
  void Search(std::string_view text, Found& found) const;

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;
  static constexpr std::uint32_t kRoot = 0;

  std::uint32_t Child(std::uint32_t node, unsigned char byte) const;

  std::vector<std::uint32_t> name_sizes_;
  // Nodes of the trie, numbered breadth first; the root's children in a table.
  std::array<std::uint32_t, 256> root_children_{};
  std::vector<std::uint32_t> edge_begin_;  // per node: its first edge
  std::vector<std::uint16_t> edge_count_;  // per node: its number of edges
  std::vector<std::uint32_t> fail_;        // per node: the longest proper suffix in the trie
  std::vector<std::uint32_t> name_;        // per node: the name ending here, or kNone
  std::vector<std::uint32_t> report_;      // per node: the deepest node on its suffix chain
                                           // (itself included) where a name ends, or kNone
  std::vector<unsigned char> edge_bytes_;  // edges of each node, sorted by byte
  std::vector<std::uint32_t> edge_targets_;
};

}  // namespace qv
