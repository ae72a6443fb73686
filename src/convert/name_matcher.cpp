/*
 * Builds an Aho–Corasick automaton from a set of names and runs text through it byte by byte. The
 * constructor sorts the names, lays out the trie level by level and then adds the suffix links.
 * Search() only reads that structure; what changes from search to search lives in the caller's
 * Found, whose stamps tell which names were already seen.
 */
#include "convert/name_matcher.h"

#include <algorithm>

namespace qv {

namespace {

inline unsigned char ByteAt(std::string_view s, std::size_t i) {
  return static_cast<unsigned char>(s[i]);
}

}  // namespace

NameMatcher::NameMatcher(std::span<const std::string_view> names) {
  name_sizes_.reserve(names.size());
  std::vector<std::uint32_t> sorted;
  for (std::size_t id = 0; id < names.size(); ++id) {
    name_sizes_.push_back(static_cast<std::uint32_t>(names[id].size()));
    if (!names[id].empty()) sorted.push_back(static_cast<std::uint32_t>(id));
  }
  // Byte order (char_traits<char> compares as unsigned char): every node's
  // names then form one run, and its children come out sorted by byte.
  std::sort(sorted.begin(), sorted.end(),
            [&](std::uint32_t a, std::uint32_t b) { return names[a] < names[b]; });

  // The trie, breadth first: a node stands for the run [lo, hi) of sorted
  // names that share its first `depth` bytes.
  struct Pending {
    std::uint32_t node, lo, hi, depth;
  };
  std::vector<Pending> queue;
  queue.push_back({kRoot, 0, static_cast<std::uint32_t>(sorted.size()), 0});
  name_.push_back(kNone);
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const Pending p = queue[head];
    std::uint32_t lo = p.lo;
    // A name that ends at this depth is a prefix of the rest of its run and so sorts first. As the
    // names are distinct, one check is enough.
    if (lo < p.hi && names[sorted[lo]].size() == p.depth) name_[p.node] = sorted[lo++];
    edge_begin_.push_back(static_cast<std::uint32_t>(edge_bytes_.size()));
    std::uint16_t count = 0;
    while (lo < p.hi) {
      const unsigned char byte = ByteAt(names[sorted[lo]], p.depth);
      std::uint32_t end = lo + 1;
      while (end < p.hi && ByteAt(names[sorted[end]], p.depth) == byte) ++end;
      // Nodes are numbered in the order they are queued, so node n is queue[n]. This keeps
      // edge_begin_ and edge_count_, filled as the queue is read, in step with name_.
      const auto child = static_cast<std::uint32_t>(name_.size());
      name_.push_back(kNone);
      edge_bytes_.push_back(byte);
      edge_targets_.push_back(child);
      queue.push_back({child, lo, end, p.depth + 1});
      ++count;
      lo = end;
    }
    edge_count_.push_back(count);
  }
  // The root is handled first, so its edges start at index 0. A zero left in the table means "no
  // edge", because the root is nobody's child.
  for (std::uint16_t e = 0; e < edge_count_[kRoot]; ++e) {
    root_children_[edge_bytes_[e]] = edge_targets_[e];
  }

  // Suffix links, breadth first: a node's link is known before its children's.
  const std::size_t node_count = name_.size();
  fail_.assign(node_count, kRoot);
  report_.assign(node_count, kNone);
  for (std::uint32_t u = 0; u < node_count; ++u) {
    for (std::uint32_t e = edge_begin_[u]; e < edge_begin_[u] + edge_count_[u]; ++e) {
      const unsigned char byte = edge_bytes_[e];
      const std::uint32_t v = edge_targets_[e];
      std::uint32_t link = kRoot;
      // The root's children link to the root. Looking their byte up there would find the child
      // itself and make a link that loops.
      if (u != kRoot) {
        // Tries ever shorter suffixes of the parent until one has an edge for this byte. With
        // names ABC and BC, the node AB links to B, and B has an edge for C, so ABC links to BC.
        for (std::uint32_t f = fail_[u];; f = fail_[f]) {
          const std::uint32_t t = Child(f, byte);
          if (t != kNone) {
            link = t;
            break;
          }
          if (f == kRoot) break;
        }
      }
      fail_[v] = link;
      // The link is shallower than v, so its own report_ is already set.
      report_[v] = name_[v] != kNone ? v : report_[link];
    }
  }
}

std::uint32_t NameMatcher::Child(std::uint32_t node, unsigned char byte) const {
  if (node == kRoot) {
    const std::uint32_t child = root_children_[byte];
    return child == kRoot ? kNone : child;
  }
  const unsigned char* first = edge_bytes_.data() + edge_begin_[node];
  const unsigned char* last = first + edge_count_[node];
  if (last - first <= 16) {
    for (const unsigned char* e = first; e != last; ++e) {
      if (*e == byte) return edge_targets_[e - edge_bytes_.data()];
    }
    return kNone;
  }
  // The bisection needs the node's edges in byte order, which the sorted names gave them.
  const unsigned char* e = std::lower_bound(first, last, byte);
  return e != last && *e == byte ? edge_targets_[e - edge_bytes_.data()] : kNone;
}

void NameMatcher::Search(std::string_view text, Found& found) const {
  found.occurrences_.clear();
  // Stamps are indexed by name id, so their number must match this matcher's names.
  if (found.stamp_.size() != name_sizes_.size()) {
    found.stamp_.assign(name_sizes_.size(), 0);
    found.generation_ = 0;
  }
  // A new generation makes all older stamps stale without touching them. When the counter wraps to
  // 0, old stamps could match again, so they are cleared and counting restarts at 1.
  if (++found.generation_ == 0) {
    std::fill(found.stamp_.begin(), found.stamp_.end(), 0);
    found.generation_ = 1;
  }
  const std::uint32_t generation = found.generation_;

  std::uint32_t node = kRoot;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char byte = ByteAt(text, i);
    for (;;) {
      if (node == kRoot) {
        // A byte that starts no name gives 0, which is the root again.
        node = root_children_[byte];
        break;
      }
      const std::uint32_t child = Child(node, byte);
      if (child != kNone) {
        node = child;
        break;
      }
      // Falls back to a shorter suffix and tries the same byte again; the root ends the loop at
      // the latest.
      node = fail_[node];
    }
    // The names ending here, longest first. Once one was found before, so
    // were all the shorter ones after it (its own suffixes): stop there.
    for (std::uint32_t r = report_[node]; r != kNone; r = report_[fail_[r]]) {
      const std::uint32_t id = name_[r];
      if (found.stamp_[id] == generation) break;
      found.stamp_[id] = generation;
      // i is the name's last byte: in "A TP TP", TP first ends at i = 3 and starts at 3 + 1 - 2 =
      // 2.
      found.occurrences_.push_back({id, i + 1 - name_sizes_[id]});
    }
  }
}

}  // namespace qv
