/*
 * Maps a POSIX locale name to a numeric language identifier through the fixed kLocales table.
 * GetUserDefaultUILanguage picks the first non-empty one of LC_ALL, LC_MESSAGES and LANG and hands
 * it to LangIdFromLocaleName. That function tries the full "ll_CC" name, then the bare language,
 * then falls back to 0x0409, the id the table gives en_US.
 */
#include "locale.h"

#include <cstdlib>
#include <cstring>

namespace cvos {
namespace {

// One table row; only rows whose name has no underscore can match the second, language-only
// search.
struct LocaleRow {
    const char* name;  // "ll_CC" or "ll" (the language's default)
    uint16_t id;
};

// Searched front to back, so the first row with a given name wins; several names may share one id,
// as "no" and "nb" do, or "pt" and "pt_PT".
const LocaleRow kLocales[] = {
    {"ar_SA", 0x0401}, {"ar_IQ", 0x0801}, {"ar_EG", 0x0C01}, {"ar_LY", 0x1001}, {"ar_DZ", 0x1401},
    {"ar_MA", 0x1801}, {"ar_TN", 0x1C01}, {"ar_OM", 0x2001}, {"ar_YE", 0x2401}, {"ar_SY", 0x2801},
    {"ar_JO", 0x2C01}, {"ar_LB", 0x3001}, {"ar_KW", 0x3401}, {"ar_AE", 0x3801}, {"ar_BH", 0x3C01},
    {"ar_QA", 0x4001}, {"ar", 0x0401},
    {"bg_BG", 0x0402}, {"bg", 0x0402}, {"ca_ES", 0x0403}, {"ca", 0x0403},
    {"zh_TW", 0x0404}, {"zh_CN", 0x0804}, {"zh_HK", 0x0C04}, {"zh_SG", 0x1004}, {"zh_MO", 0x1404}, {"zh", 0x0804},
    {"cs_CZ", 0x0405}, {"cs", 0x0405}, {"da_DK", 0x0406}, {"da", 0x0406},
    {"de_DE", 0x0407}, {"de_CH", 0x0807}, {"de_AT", 0x0C07}, {"de_LU", 0x1007}, {"de_LI", 0x1407}, {"de", 0x0407},
    {"el_GR", 0x0408}, {"el", 0x0408},
    {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009}, {"en_NZ", 0x1409},
    {"en_IE", 0x1809}, {"en_ZA", 0x1C09}, {"en_JM", 0x2009}, {"en_BZ", 0x2809}, {"en_TT", 0x2C09},
    {"en_ZW", 0x3009}, {"en_PH", 0x3409}, {"en_IN", 0x4009}, {"en", 0x0409},
    {"es_ES", 0x0C0A}, {"es_MX", 0x080A}, {"es_GT", 0x100A}, {"es_CR", 0x140A}, {"es_PA", 0x180A},
    {"es_DO", 0x1C0A}, {"es_VE", 0x200A}, {"es_CO", 0x240A}, {"es_PE", 0x280A}, {"es_AR", 0x2C0A},
    {"es_EC", 0x300A}, {"es_CL", 0x340A}, {"es_UY", 0x380A}, {"es_PY", 0x3C0A}, {"es_BO", 0x400A},
    {"es_SV", 0x440A}, {"es_HN", 0x480A}, {"es_NI", 0x4C0A}, {"es_PR", 0x500A}, {"es_US", 0x540A}, {"es", 0x0C0A},
    {"fi_FI", 0x040B}, {"fi", 0x040B},
    {"fr_FR", 0x040C}, {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C}, {"fr_LU", 0x140C},
    {"fr_MC", 0x180C}, {"fr", 0x040C},
    {"he_IL", 0x040D}, {"he", 0x040D}, {"hu_HU", 0x040E}, {"hu", 0x040E}, {"is_IS", 0x040F}, {"is", 0x040F},
    {"it_IT", 0x0410}, {"it_CH", 0x0810}, {"it", 0x0410},
    {"ja_JP", 0x0411}, {"ja", 0x0411}, {"ko_KR", 0x0412}, {"ko", 0x0412},
    {"nl_NL", 0x0413}, {"nl_BE", 0x0813}, {"nl", 0x0413},
    {"nb_NO", 0x0414}, {"nb", 0x0414}, {"nn_NO", 0x0814}, {"nn", 0x0814}, {"no_NO", 0x0414}, {"no", 0x0414},
    {"pl_PL", 0x0415}, {"pl", 0x0415}, {"pt_BR", 0x0416}, {"pt_PT", 0x0816}, {"pt", 0x0816},
    {"ro_RO", 0x0418}, {"ro", 0x0418}, {"ru_RU", 0x0419}, {"ru", 0x0419}, {"hr_HR", 0x041A}, {"hr", 0x041A},
    {"sk_SK", 0x041B}, {"sk", 0x041B}, {"sq_AL", 0x041C}, {"sq", 0x041C},
    {"sv_SE", 0x041D}, {"sv_FI", 0x081D}, {"sv", 0x041D},
    {"th_TH", 0x041E}, {"th", 0x041E}, {"tr_TR", 0x041F}, {"tr", 0x041F},
    {"ur_PK", 0x0420}, {"ur_IN", 0x0820}, {"ur", 0x0420}, {"id_ID", 0x0421}, {"id", 0x0421},
    {"uk_UA", 0x0422}, {"uk", 0x0422}, {"be_BY", 0x0423}, {"be", 0x0423}, {"sl_SI", 0x0424}, {"sl", 0x0424},
    {"et_EE", 0x0425}, {"et", 0x0425}, {"lv_LV", 0x0426}, {"lv", 0x0426}, {"lt_LT", 0x0427}, {"lt", 0x0427},
    {"fa_IR", 0x0429}, {"fa", 0x0429}, {"vi_VN", 0x042A}, {"vi", 0x042A}, {"hy_AM", 0x042B}, {"hy", 0x042B},
    {"eu_ES", 0x042D}, {"eu", 0x042D}, {"mk_MK", 0x042F}, {"mk", 0x042F}, {"af_ZA", 0x0436}, {"af", 0x0436},
    {"ka_GE", 0x0437}, {"ka", 0x0437}, {"hi_IN", 0x0439}, {"hi", 0x0439},
    {"ms_MY", 0x043E}, {"ms_BN", 0x083E}, {"ms", 0x043E}, {"kk_KZ", 0x043F}, {"kk", 0x043F},
    {"sw_KE", 0x0441}, {"sw", 0x0441}, {"bn_IN", 0x0445}, {"bn", 0x0445}, {"ta_IN", 0x0449}, {"ta", 0x0449},
    {"gl_ES", 0x0456}, {"gl", 0x0456}, {"sr_RS", 0x0C1A}, {"sr", 0x0C1A},
};

}  // namespace

uint16_t LangIdFromLocaleName(const std::string& locale) {
    // Empty, "C" and "POSIX" return the fallback without searching the table.
    if (locale.empty() || locale == "C" || locale == "POSIX") return 0x0409;
    // Cut the code set and modifier: "sr_RS.UTF-8@latin" -> "sr_RS".
    std::string name = locale.substr(0, locale.find_first_of(".@"));
    for (const auto& row : kLocales)
        if (name == row.name) return row.id;
    // Example "de_BE.UTF-8": the cut gives "de_BE", which has no row, so the language "de" is
    // looked up and its row yields 0x0407. "C.UTF-8" gets past the first check, finds no "C" row
    // in either search and ends at 0x0409.
    std::string language = name.substr(0, name.find('_'));
    for (const auto& row : kLocales)
        if (language == row.name) return row.id;
    return 0x0409;
}

uint16_t GetUserDefaultUILanguage() {
    // An empty variable counts as unset and the next one is tried, so LANG applies when LC_ALL is
    // set to "".
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return LangIdFromLocaleName(v);
    }
    return 0x0409;
}

}  // namespace cvos
