// The database file loader on any bytes, loaded into an empty list and then
// merged a second time into the list it made: no crash, every Name once, every
// Order, Low and High empty or a number, and the same items and messages as
// the literal load below.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "database/database_file.h"
#include "fuzz_support.h"
#include "support/text.h"
#include "text/number.h"
#include "text/texts.h"

namespace {

using qv::Item;
using qv::fuzz::DescribeItems;
using qv::fuzz::DescribeLines;
using qv::fuzz::Fail;
using qv::fuzz::Quoted;

// The load written out item by item: the file's lines; the header; each
// further line split five times at its first comma, non-numbers emptied, and
// its Name compared with every item in the list.
void LiteralLoad(std::string_view bytes, std::vector<Item>& list, std::vector<std::string>& shown) {
  const std::vector<std::string> lines = qv::fuzz::ReferenceLines(bytes);
  if (lines.empty() || lines[0] != qv::texts::kDataBaseHeader) {
    shown.push_back("I:" + std::string(qv::texts::kNotADataBaseFile));
    return;
  }
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string rest = lines[i];
    Item item;
    for (int field = 0; field < Item::kFieldCount - 1; ++field) {
      const auto comma = static_cast<std::ptrdiff_t>(qv::testing::Find(rest, ","));
      if (comma == 0) continue;
      item.Field(field) = std::string(qv::testing::Substring(rest, 1, comma - 1));
      qv::testing::Delete(rest, 1, comma);
    }
    item.High = rest;
    for (const int column : {2, 4, 5}) {
      std::string& f = item.Field(column);
      if (!f.empty() && !qv::ParseNumber(f, '.')) f.clear();
    }
    bool duplicate = false;
    for (const Item& earlier : list) duplicate = duplicate || earlier.Name == item.Name;
    if (duplicate) {
      shown.push_back("I:" + item.Name + std::string(qv::texts::kDuplicateInDataBase) + "\r\n" +
                      std::string(qv::texts::kEarlierDataKept));
      continue;
    }
    list.push_back(item);
  }
}

void CheckList(const qv::ItemDatabase& database, std::string_view bytes) {
  std::set<std::string> names;
  for (const Item& item : database.items()) {
    FUZZ_CHECK(names.insert(item.Name).second,
               "Name " + Quoted(item.Name) + " twice from " + Quoted(bytes));
    FUZZ_CHECK(database.ContainsName(item.Name), "ContainsName misses " + Quoted(item.Name));
    for (const int column : {2, 4, 5}) {
      const std::string& f = item.Field(column);
      FUZZ_CHECK(f.empty() || qv::ParseNumber(f, '.'), "a field that is no number: " + Quoted(f));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = qv::fuzz::ScratchFile("in.edb", bytes);

  qv::ItemDatabase database;
  std::vector<Item> expected;
  for (int round = 0; round < 2; ++round) {  // a load, then a merge of the same file
    qv::fuzz::RecordingDialogs dialogs;
    try {
      qv::LoadDataBaseFile(path, database, dialogs, '.');
    } catch (const std::exception& e) {
      Fail(std::string("LoadDataBaseFile threw: ") + e.what());
    }
    std::vector<std::string> expected_shown;
    LiteralLoad(bytes, expected, expected_shown);
    CheckList(database, bytes);
    FUZZ_CHECK(database.items() == expected,
               "round " + std::to_string(round) + " of " + Quoted(bytes) + " loaded" +
                   DescribeItems(database.items()) + "\nexpected" + DescribeItems(expected));
    FUZZ_CHECK(dialogs.shown == expected_shown, "round " + std::to_string(round) + " showed" +
                                                    DescribeLines(dialogs.shown) + "\nexpected" +
                                                    DescribeLines(expected_shown));
  }
  return 0;
}
