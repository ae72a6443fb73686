#!/usr/bin/env python3
"""Writes src/text/texts.h: the system's fixed texts as exact Shift-JIS bytes.

Edit the table below, then run: tools/gen_texts.py > src/text/texts.h
"""

TEXTS = [
    # Application and message boxes
    ("kAppTitle", "Quorvantil"),
    ("kWarningCaption", "警告"),
    ("kYesButton", "はい(&Y)"),
    ("kNoButton", "いいえ(&N)"),
    ("kOkButton", "OK"),
    # The progress window of a long command
    ("kStopButton", "中止"),
    ("kAboutText", "      Quorvantil\r\n                Ver. 2.1.1.0      "),
    ("kVersion", "2.1.1.0"),
    # Fonts
    ("kWindowFont", "ＭＳ Ｐゴシック"),
    ("kMemoFont", "FixedSys"),
    # Errors
    ("kFileNotFoundError", "ファイルが見つかりません"),
    ("kInvalidFileNameError", "不正なファイル名です"),
    ("kTooManyOpenFilesError", "オープンしたファイルが多すぎます"),
    ("kAccessDeniedError", "ファイルへのアクセスが拒否されました"),
    ("kIoErrorPrefix", "I/O エラー ("),
    ("kOverflowError", "浮動小数点数のオーバーフロー"),
    ("kNotANumberSuffix", " は浮動小数点数ではありません"),
    # Item database and its file
    ("kDataBaseHeader", "DataBase for QRVN,,,,,"),
    ("kDataBaseNotFound", "指定されたデータベースが見つかりません。"),
    ("kReadFailed", "データの読み込みに失敗しました。"),
    ("kNotADataBaseFile", "このファイルは適正なデータベースファイルではありません。"),
    ("kDuplicateInDataBase", "はデータベースに重複データがあります。"),
    ("kEarlierDataKept", "先に登録されているデータを採用します。"),
    ("kConfirmOverwrite", "すでに存在するファイルです。上書きしますか？"),
    ("kDataBaseFilter", "データベースファイル(*.edb)|*.edb|すべてのファイル(*.*)|*.*"),
    ("kDataBaseExtension", "edb"),
    # Conversion
    ("kFileNotFound", "指定されたファイルが見つかりません。"),
    ("kNotInDataBase", "はデータベースにありません。"),
    ("kCsvFilter", "CSVファイル(*.csv)|*.csv|CSVファイル UTF-8(*.csv)|*.csv|すべてのファイル(*.*)|*.*"),
    ("kCsvExtension", "csv"),
    # A UTF-8 result file that cannot become Shift-JIS: "<file>: 3行目 5文字目: ..."
    ("kLineNumberSuffix", "行目 "),
    ("kColumnNumberSuffix", "文字目: "),
    ("kNoShiftJisFormSuffix", " はShift-JISで表せません。"),
    ("kNotUtf8", "UTF-8として読めないデータがあります。"),
    ("kLowMark", " ↓"),
    ("kHighMark", " ↑"),
    ("kCriticalLowMark", " ↓↓"),
    ("kCriticalHighMark", " ↑↑"),
    ("kCriticalNotice", "危険値があります。"),
    # The critical notice: its caption, and the limit after each result, "（危険上限 6）"
    ("kCriticalCaption", "Quorvantil - 危険値"),
    ("kCriticalLimitOpen", "（"),
    ("kCriticalLimitJoin", "、"),
    ("kCriticalLimitClose", "）"),
    ("kCriticalLowLimit", "危険下限 "),
    ("kCriticalHighLimit", "危険上限 "),
    # Text save
    ("kTextFilter", "テキストファイル(*.txt)|*.txt|すべてのファイル(*.*)|*.*|テキストファイル UTF-8(*.txt)|*.txt"),
    ("kTextExtension", "txt"),
    # Text from outside the program: a character that became "?", after "U+XXXX"
    ("kUnmappedCharacterSuffix", " はShift-JISで表せないため ? に置き換えました。"),
    # Import layouts (NAME.edl): the file, the check of a layout, and the notes
    # on the records of a result file read by one ("12行目 患者ID 000123: ...")
    ("kLayoutHeader", "Layout for QRVN"),
    ("kLayoutExtension", "edl"),
    ("kNotALayoutFile", "このファイルは適正な取込形式ファイルではありません。"),
    ("kUnreadableLayoutPrefix", "取込形式ファイルの"),
    ("kUnreadableLayoutSuffix",
     "行目は読み込めません。読み込めない行は使わず、保存するときはそのまま書き戻します。"),
    ("kLayoutNameMissing", "取込形式の名前を指定してください。"),
    ("kLayoutNameUnusable", "取込形式の名前に「|」と改行は使えません。"),
    ("kRoleItemName", "項目名"),
    ("kRoleItemCode", "項目コード"),
    ("kRoleResult", "結果"),
    ("kRoleResultForm", "結果の形式"),
    ("kRoleFlag", "検査センターの判定"),
    ("kRoleStatus", "報告状態"),
    ("kRoleUnit", "単位"),
    ("kRolePatientId", "患者ID"),
    ("kRolePatientName", "患者名"),
    ("kRoleSex", "性別"),
    ("kRoleBirthDate", "生年月日"),
    ("kRoleAge", "年齢"),
    ("kRoleSampleDate", "採取日"),
    ("kColumnMissingSuffix", "の列を指定してください。"),
    ("kColumnBeyondWidthsMiddle", "の列には1から"),
    ("kColumnBeyondWidthsSuffix", "までの列を指定してください（固定長の幅の数）。"),
    ("kSameColumnMiddle", "と"),
    ("kSameColumnSuffix", "に同じ列が指定されています。"),
    ("kWidthsMissing", "固定長の各列の幅（バイト数）を指定してください。"),
    ("kWidthZero", "固定長の列の幅には1以上を指定してください。"),
    ("kBirthDateAndAge", "生年月日と年齢の列は、どちらか一方だけを指定してください。"),
    ("kBirthDateNeedsSampleDate", "生年月日から年齢を求めるには、採取日の列を指定してください。"),
    ("kCodesMissingSuffix", "のコードを指定してください。"),
    ("kCodeOpen", "のコード「"),
    ("kCodeUnusableSuffix", "」は使えません（カンマ、改行、前後の空白）。"),
    ("kCodeRepeatedSuffix", "」が重複しています。"),
    ("kNoteLineSuffix", "行目"),
    ("kNotePatientId", " 患者ID "),
    ("kNoteColon", ": "),
    ("kNoteLeftOut", "この行は使いません。"),
    ("kTooFewFieldsPrefix", "列が"),
    ("kTooFewFieldsMiddle", "列しかありません（"),
    ("kTooFewFieldsSuffix", "列目まで使います）。"),
    ("kUnclosedQuote", "引用符（\"）が閉じていないため、この行からファイルの終わりまでを使いません。"),
    ("kTextAfterQuote", "引用符（\"）で囲んだ値の後に区切り文字がありません。"),
    ("kCutCharacterPrefix", "固定長の列の境目が2バイト文字の途中にあります（"),
    ("kCutCharacterSuffix", "列目）。"),
    ("kValueOpen", "「"),
    ("kNotADateSuffix", "」は日付として読めません。"),
    ("kCodeNotInLayoutSuffix", "」は取込形式にありません。"),
    ("kAgeNotInRangeSuffix", "」は0から150までの数値ではありません。"),
    ("kBirthAfterSample", "生年月日が採取日より後です。"),
    ("kDiffersInGroupSuffix", "が同じ患者ID・採取日のほかの行と異なります。"),
    ("kSexNotGiven", "性別は指定なしとします。"),
    ("kAgeNotGiven", "年齢は指定なしとします。"),
    ("kMoreNotesPrefix", "ほか"),
    ("kMoreNotesSuffix", "件"),
    ("kFormAtMost", "以下"),
    ("kFormBelow", "未満"),
    ("kFormAtLeast", "以上"),
    # A result file's patient, as the bar and the critical notice name them:
    # "000123 ﾔﾏﾀﾞ ﾊﾅｺ 女性 45歳（2024-05-01 採取）"
    ("kSexNotGivenShort", "性別指定なし"),
    ("kAgeNotGivenShort", "年齢指定なし"),
    ("kSampledOpen", "（"),
    ("kSampledClose", " 採取）"),
    ("kFilePatientKept",
     "性別・年齢のうち取込ファイルにあるものは、ファイルの値で判定しています。メニューの指定では変わりません。"),
    # 開く(&O)... with a layout: its filter, and the messages after its report
    ("kLayoutFilterPrefix", "検査結果 "),
    ("kLayoutFilterPattern", " (*.csv;*.dat;*.txt)|*.csv;*.dat;*.txt"),
    ("kLayoutFolderUnreadable", "取込形式ファイルを探せませんでした: "),
    # The patient chooser: the patients and sample dates of a result file
    ("kSelectPatientCaption", "患者の選択"),
    ("kLabelPatients", "患者と採取日(&P)"),
    ("kColumnPatientId", "患者ID"),
    ("kColumnPatientName", "患者名"),
    ("kColumnAge", "年齢"),
    ("kColumnSampleDate", "採取日"),
    ("kColumnResults", "件数"),
    ("kCancelledLeftOut", "取り消された結果は報告に入れていません: "),
    ("kPreliminaryKept", "仮報告（未確定）の結果が含まれています: "),
    ("kLabDisagrees", "検査センターの判定と異なる項目があります: "),
    ("kLabCriticalOpen", "（検査センターの判定 "),
    ("kLabCriticalClose", "）"),
    # Main menu
    ("kMenuFile", "ファイル(&F)"),
    ("kMenuOpen", "開く(&O)..."),
    ("kMenuSave", "保存(&S)..."),
    ("kMenuExit", "終了(&X)"),
    ("kMenuEdit", "編集(&E)"),
    ("kMenuCut", "切り取り(&T)"),
    ("kMenuCopy", "コピー(&C)"),
    ("kMenuPaste", "貼り付け(&P)"),
    ("kMenuSelectAll", "全て選択(&A)"),
    ("kMenuForm", "書式(&O)"),
    ("kMenuWordWrap", "右端で折り返す(&W)"),
    ("kMenuFont", "フォント(&F)..."),
    ("kMenuTool", "ツール(&T)"),
    ("kMenuConvert", "変換！(&C)"),
    ("kMenuManual", "手入力(&M)..."),
    ("kMenuHighLow", "High-Low表示を付加する(&H)"),
    ("kMenuJudgeQualified", "不等号・定性結果も判定する(&J)"),
    ("kMenuSex", "性別(&S)"),
    ("kMenuSexUnspecified", "指定なし(&N)"),
    ("kMenuMale", "男性(&M)"),
    ("kMenuFemale", "女性(&F)"),
    ("kMenuAge", "年齢(&A)..."),
    ("kMenuDataBase", "データベース(&D)"),
    ("kMenuEditDataBase", "データベース編集(&E)..."),
    ("kMenuSaveDataBase", "データベース保存(&D)..."),
    ("kMenuLoadDataBase", "データベース読込(&B)..."),
    ("kMenuAddDataBase", "データベース追加(&A)..."),
    ("kMenuHelp", "ヘルプ(&H)"),
    ("kMenuAbout", "バージョン情報(&A)..."),
    # Database editor and item dialog
    ("kDataBaseCaption", "DataBase"),
    ("kMenuAdd", "追加(&A)"),
    ("kMenuChange", "修正(&C)"),
    ("kMenuDelete", "削除(&D)"),
    ("kColumnName", "項目名"),
    ("kColumnNewName", "出力名"),
    ("kColumnOrder", "倍数"),
    ("kColumnUnit", "単位"),
    ("kColumnLow", "Low"),
    ("kColumnHigh", "High"),
    ("kEditItemCaption", "編集"),
    ("kConfirmDeleteSuffix", "を削除しますか？"),
    ("kDuplicateItem", "重複する項目があります。項目名を変更してください。"),
    ("kOrderNotANumber", "倍数には数値を指定してください。"),
    ("kLowNotANumber", "Lowには数値を指定してください。"),
    ("kHighNotANumber", "Highには数値を指定してください。"),
    ("kCancelButton", "Cancel"),
    # Manual entry and value dialog
    ("kManualInputCaption", "手入力"),
    ("kMenuOk", "OK(&O)"),
    ("kColumnTestName", "検査名"),
    ("kColumnOutputName", "出力名"),
    ("kColumnValue", "検査値"),
    ("kMenuInput", "検査値入力(&I)"),
    ("kMenuSequence", "連続入力(&S)"),
    ("kMenuAll", "全入力(&A)"),
    ("kOkNextButton", "OK-Next"),
    ("kSkipButton", "Skip"),
    # The patient: sex and age, in the window's title and the age dialog
    ("kSexUnspecified", "指定なし"),
    ("kSexMale", "男性"),
    ("kSexFemale", "女性"),
    ("kTitleSeparator", " - "),
    ("kYearsOfAge", "歳"),
    ("kAgeCaption", "年齢"),
    ("kAgeLabel", "年齢（歳、空欄は指定なし）(&A):"),
    ("kAgeNotANumber", "年齢には0から150までの数値を指定してください。"),
    # Reference intervals by sex and age: the ranges file and its rows
    ("kRangesHeader", "Ranges for QRVN,,,,,,,"),
    ("kRangesExtension", "edr"),
    ("kNotARangesFile", "このファイルは適正な基準値ファイルではありません。"),
    # "基準値ファイルの3行目（Hb、性別「男」）は読み込めません。", one line each
    ("kUnreadableRangePrefix", "基準値ファイルの"),
    ("kUnreadableRangeLine", "行目（"),
    ("kUnreadableRangeFieldOpen", "「"),
    ("kUnreadableRangeFieldClose", "」"),
    ("kUnreadableRangeFieldCount", "項目数"),
    ("kUnreadableRangeSuffix", "）は読み込めません。"),
    ("kUnreadableRangesMorePrefix", "ほかに"),
    ("kUnreadableRangesMoreSuffix", "行、読み込めない行があります。"),
    ("kUnreadableRangesKept", "読み込めない行は使わず、保存するときはそのまま書き戻します。"),
    ("kConfirmOverwriteRanges", "既存の基準値ファイル(.edr)は読み込めない形式です。上書きしますか？"),
    ("kRangesButton", "基準値(性別・年齢)(&R)..."),
    ("kRangesCaption", "基準値(性別・年齢)"),
    ("kColumnSex", "性別"),
    ("kColumnAgeFrom", "年齢から"),
    ("kColumnAgeTo", "年齢まで"),
    ("kColumnCriticalLow", "危険Low"),
    ("kColumnCriticalHigh", "危険High"),
    ("kLabelSex", "性別(&S)"),
    ("kLabelAgeFrom", "年齢から(&F)"),
    ("kLabelAgeTo", "年齢まで(&T)"),
    ("kLabelLow", "Low(&L)"),
    ("kLabelHigh", "High(&H)"),
    ("kLabelCriticalLow", "危険Low(&W)"),
    ("kLabelCriticalHigh", "危険High(&I)"),
    ("kLabelRangeList", "一覧(&V)"),
    ("kRangeSexInvalid", "性別には指定なし、男性または女性を指定してください。"),
    ("kAgeFromNotANumber", "年齢からには数値を指定してください。"),
    ("kAgeToNotANumber", "年齢までには数値を指定してください。"),
    ("kCriticalLowNotANumber", "危険Lowには数値を指定してください。"),
    ("kCriticalHighNotANumber", "危険Highには数値を指定してください。"),
    ("kAgeToNotAboveAgeFrom", "年齢までには年齢からより大きい数値を指定してください。"),
    ("kAgeFromOutOfRange", "年齢からには0から150までの数値を指定してください。"),
    ("kAgeToOutOfRange", "年齢までには0から150までの数値を指定してください。"),
    ("kLowAboveHigh", "LowにはHigh以下の数値を指定してください。"),
    ("kCriticalLowNotBelowLow", "危険LowにはLowより小さい数値を指定してください。"),
    ("kCriticalHighNotAboveHigh", "危険HighにはHighより大きい数値を指定してください。"),
    ("kOverlappingAgeBands", "年齢の範囲が同じ性別の別の行と重なっています。この行を登録しますか？"),
    # After a command: the items whose rows had no age band for the patient's age
    ("kNoBandForAgeNote",
     "次の項目には患者の年齢に合う基準値がないため、年齢を問わない基準値で判定しました: "),
    ("kNoteNameSeparator", ", "),
    # Whom the document was judged for: the main window's bar and the critical notice
    ("kJudgedFor", "判定: "),
    ("kJudgedForNobody", "指定なし（性別・年齢別の基準値は使っていません）"),
    ("kNotJudgedYet", "まだ変換していません"),
    ("kEditedSinceJudged", "（変換後に編集されています。性別・年齢の指定は次の変換に使います）"),
    ("kNextJudgement", "　次の変換: "),
    ("kCancelButtonJapanese", "キャンセル"),
]


def literal(text):
    data = text.encode("cp932")
    out = []
    prev_hex = False
    for b in data:
        c = chr(b)
        if 0x20 <= b < 0x7F and c not in '"\\':
            if prev_hex and c in "0123456789abcdefABCDEF":
                out.append('" "')
            out.append(c)
            prev_hex = False
        else:
            out.append("\\x%02X" % b)
            prev_hex = True
    return '"' + "".join(out) + '"'


def main():
    print("// The system's fixed texts, as exact Shift-JIS bytes.")
    print("// Generated by tools/gen_texts.py; edit the table there, not this file.")
    print("#pragma once\n\n#include <string_view>\n\nnamespace qv::texts {\n")
    # Each text stays on one line, as written here, whatever its length.
    print("// clang-format off")
    for name, text in TEXTS:
        shown = text.replace("\r\n", "\\r\\n")
        print("// %s" % shown)
        print("inline constexpr std::string_view %s = %s;" % (name, literal(text)))
    print("// clang-format on")
    print("\n}  // namespace qv::texts")


if __name__ == "__main__":
    main()
