/*
 * Holds the key and the display name of each role, the written form of a result, and the check
 * that a layout is complete and consistent. LayoutRefusal goes through the rules in a fixed order
 * and returns the first message that applies, with MapRefusal doing the same for each code map.
 * CheckLayout only shows that message. Nothing here changes the layout.
 */
#include "convert/layout.h"

#include "text/texts.h"

namespace qv {

namespace {

struct RoleTexts {
  std::string_view key;
  std::string_view name;
};

// Indexed by the number of the Role, so the rows must stay in the order of the enum. The keys are
// also what layout files hold: if one is changed, lines written with the old key become
// unreadable.
constexpr RoleTexts kRoles[kRoleCount] = {
    {"ItemName", texts::kRoleItemName},
    {"ItemCode", texts::kRoleItemCode},
    {"Result", texts::kRoleResult},
    {"ResultForm", texts::kRoleResultForm},
    {"Flag", texts::kRoleFlag},
    {"Status", texts::kRoleStatus},
    {"Unit", texts::kRoleUnit},
    {"PatientId", texts::kRolePatientId},
    {"PatientName", texts::kRolePatientName},
    {"Sex", texts::kRoleSex},
    {"BirthDate", texts::kRoleBirthDate},
    {"Age", texts::kRoleAge},
    {"SampleDate", texts::kRoleSampleDate},
};

std::string Missing(Role role) {
  std::string message(RoleName(role));
  message += texts::kColumnMissingSuffix;
  return message;
}

// A code a layout file can hold as it is: no comma (it ends the code), no
// line end or end-of-file byte, no space at either end (the reader drops
// those around a field).
bool UsableCode(std::string_view code) {
  if (code.find_first_of(std::string_view(",\r\n\x1A", 4)) != std::string_view::npos) return false;
  // The empty code is usable and has to be tested first, as front() and back() need at least one
  // character.
  return code.empty() || (code.front() != ' ' && code.back() != ' ');
}

// Only a role with a column must have codes, but codes without a column are still checked, since
// they are written to the layout file as well. Each code is compared with those before it: for M,
// F, M the third is reported as repeated.
template <class T>
std::optional<std::string> MapRefusal(const Layout& layout, Role role, const CodeMap<T>& map) {
  const auto message = [&](std::string_view code, std::string_view suffix) {
    std::string text(RoleName(role));
    text += texts::kCodeOpen;
    text += code;
    text += suffix;
    return text;
  };
  if (layout.has(role) && map.empty()) {
    std::string text(RoleName(role));
    text += texts::kCodesMissingSuffix;
    return text;
  }
  for (std::size_t i = 0; i < map.entries.size(); ++i) {
    const std::string& code = map.entries[i].first;
    if (!UsableCode(code)) return message(code, texts::kCodeUnusableSuffix);
    for (std::size_t k = 0; k < i; ++k) {
      if (map.entries[k].first == code) return message(code, texts::kCodeRepeatedSuffix);
    }
  }
  return std::nullopt;
}

}  // namespace

std::string_view RoleKey(Role role) { return kRoles[static_cast<std::size_t>(role)].key; }
std::string_view RoleName(Role role) { return kRoles[static_cast<std::size_t>(role)].name; }

std::string_view FormText(ResultForm form) {
  switch (form) {
    case ResultForm::kAtMost:
      return texts::kFormAtMost;
    case ResultForm::kBelow:
      return texts::kFormBelow;
    case ResultForm::kAtLeast:
      return texts::kFormAtLeast;
    case ResultForm::kAsWritten:
      break;
  }
  // Empty for kAsWritten, so the form can be appended to a result without a test.
  return {};
}

std::optional<std::string> LayoutRefusal(const Layout& layout) {
  if (layout.name.empty()) return std::string(texts::kLayoutNameMissing);
  if (layout.name.find_first_of(std::string_view("|\r\n\x1A", 4)) != std::string::npos) {
    return std::string(texts::kLayoutNameUnusable);
  }
  if (!layout.has(Role::kResult)) return Missing(Role::kResult);
  // kByCodeThenName differs from both kByName and kByCode, so it passes into this test and the
  // next and needs both columns.
  if (layout.find != FindItem::kByName && !layout.has(Role::kItemCode)) {
    return Missing(Role::kItemCode);
  }
  if (layout.find != FindItem::kByCode && !layout.has(Role::kItemName)) {
    return Missing(Role::kItemName);
  }
  if (layout.delimiter == Delimiter::kFixed) {
    if (layout.widths.empty()) return std::string(texts::kWidthsMissing);
    for (const std::uint32_t width : layout.widths) {
      if (width == 0) return std::string(texts::kWidthZero);
    }
    for (std::size_t r = 0; r < kRoleCount; ++r) {
      // Columns count from 1: with three widths, column 3 is the last allowed and 4 is refused. A
      // role without a column holds 0 and passes.
      if (layout.columns[r] > layout.widths.size()) {
        std::string message(RoleName(static_cast<Role>(r)));
        message += texts::kColumnBeyondWidthsMiddle;
        message += std::to_string(layout.widths.size());
        message += texts::kColumnBeyondWidthsSuffix;
        return message;
      }
    }
  }
  for (std::size_t r = 0; r < kRoleCount; ++r) {
    for (std::size_t s = 0; s < r; ++s) {
      // Unused roles all hold 0 and must not count as sharing a column. As s is below r, the
      // message names the role that comes first in the enum first.
      if (layout.columns[r] != 0 && layout.columns[r] == layout.columns[s]) {
        std::string message(RoleName(static_cast<Role>(s)));
        message += texts::kSameColumnMiddle;
        message += RoleName(static_cast<Role>(r));
        message += texts::kSameColumnSuffix;
        return message;
      }
    }
  }
  if (layout.has(Role::kBirthDate) && layout.has(Role::kAge)) {
    return std::string(texts::kBirthDateAndAge);
  }
  if (layout.has(Role::kBirthDate) && !layout.has(Role::kSampleDate)) {
    return std::string(texts::kBirthDateNeedsSampleDate);
  }
  if (auto refusal = MapRefusal(layout, Role::kResultForm, layout.forms)) return refusal;
  if (auto refusal = MapRefusal(layout, Role::kFlag, layout.flags)) return refusal;
  if (auto refusal = MapRefusal(layout, Role::kStatus, layout.statuses)) return refusal;
  if (auto refusal = MapRefusal(layout, Role::kSex, layout.sexes)) return refusal;
  return std::nullopt;
}

bool CheckLayout(const Layout& layout, Dialogs& dialogs) {
  const std::optional<std::string> refusal = LayoutRefusal(layout);
  if (refusal) dialogs.Information(*refusal);
  return !refusal;
}

}  // namespace qv
