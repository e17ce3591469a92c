/*
 * Maps the kind of a message box to four language-file keys through a fixed table, then looks each
 * key up in the "message_page". Kinds missing from the table, and pages the file lacks, give empty
 * texts. Only the disk-space kind gets its two placeholders filled with sizes.
 */
#include "ui/localisation/message_texts.h"

#include "util/function_impl.h"
#include "util/language_table.h"

namespace cvlocal {

namespace {

struct KindKeys {
    int kind;
    MessageKeys keys;
};

// The kinds are looked up linearly; an empty key stands for a text the box does not have.
const KindKeys kKindKeys[] = {
    {2, {"CancelDesText", "CancelQueText", "ContinueText", "CancelText"}},
    {3, {"AppExistDesText", "AppExistQueText", "OkButtonText", "NoText"}},
    {4, {"PathErrorDesText", "", "OkButtonText", ""}},
    {6, {"InstallRunTimeOutDesText", "InstallRunTimeOutQueText", "ConfirmText", "CancelText"}},
    {7, {"MD5FailDesText", "MD5FailQueText", "ConfirmText", "CancelText"}},
    {8, {"UrlFailDexText", "UrlFailQueText", "ConfirmText", "CancelText"}},
    {9, {"InternetFailDesText", "InternetFailQueText", "ConfirmText", "CancelText"}},
    {10, {"InternetTimeoutDesText", "InternetTimeoutQueText", "ConfirmText", "CancelText"}},
    {11, {"NoEnoughSpaceDesText", "", "OkButtonText", ""}},
    {12, {"ClickShortcutToLaunchText", "", "ConfirmText", ""}},
    {13, {"NotSupportSystemDesText", "", "OkButtonText", ""}},
    {14, {"NotSupportCountryText", "", "ConfirmText", ""}},
    {15, {"AgreeDesText", "", "AgreeInstallText", "NotAgreeText"}},
};

std::string TextOf(const LanguagePage& page, const char* key) {
    // Empty or null keys give an empty text without a lookup.
    if (key == nullptr || *key == '\0') return std::string();
    return page.Text(key);
}

// Whole mebibytes, rounded down: 1572864 bytes gives "1MB".
std::string Mebibytes(uint64_t bytes) { return std::to_string(bytes / 1048576) + "MB"; }

}  // namespace

const MessageKeys* MessageKeysForKind(int kind) {
    for (const KindKeys& entry : kKindKeys)
        if (entry.kind == kind) return &entry.keys;
    return nullptr;
}

bool UsesRightToLeftPlainText(int kind, int uiLanguage) {
    return kind == kNoEnoughSpaceKind && uiLanguage == Arabic;
}

MessageBoxTexts BuildMessageBoxTexts(const LanguagePage& messagePage, int kind, uint64_t freeBytes,
                                     uint64_t requiredBytes) {
    MessageBoxTexts texts;
    const MessageKeys* keys = MessageKeysForKind(kind);
    if (!messagePage.present || keys == nullptr) return texts;
    texts.main = TextOf(messagePage, keys->main);
    texts.question = TextOf(messagePage, keys->question);
    texts.yes = TextOf(messagePage, keys->yes);
    texts.no = TextOf(messagePage, keys->no);
    // The placeholders are filled after the lookup, so the file's text decides where the sizes
    // appear.
    if (kind == kNoEnoughSpaceKind) {
        FuntionImpl::ReplaceAll(texts.main, "**1**", Mebibytes(freeBytes));
        FuntionImpl::ReplaceAll(texts.main, "**2**", Mebibytes(requiredBytes));
    }
    return texts;
}

}  // namespace cvlocal
