#pragma once
// The shown language follows ClsData::G_LangSelect, the one stored choice: each frame the
// component compares the index with the language it loaded and, when they differ, loads the
// message catalogue of the chosen one. Every label is drawn through that catalogue, so the whole
// screen changes at once, without a restart.
#include <string>

#include "engine/Component.h"
#include "engine/Translation.h"

// The catalogue of each language index: 0 English (the source texts), 1 Korean, 2 Japanese,
// 3 Chinese (simplified). An index outside 0-3 shows English.
const char* languageCodeOf(int index);
// The folder holding LANG/lumen.mo: the one in the data path the game found (the folder holding
// assets/), else the build's own.
std::string languageFolder(const std::string& dataPath);
// Makes the language of the index the one shown; a catalogue that cannot be read leaves English
// shown and writes one error-log line.
void applyLanguage(engine::Language& shown, int index, const std::string& folder);
// Whether an installed face draws the script of the index's language (fontconfig's answer, asked
// once per language and process). English is drawn with DejaVu Sans and always counts as covered.
bool languageHasFace(int index);
// How the language choice names the index: in its own script ("한국어"), or in English ("Korean")
// when no face can draw that script.
std::string languageChoiceName(int index);

// When the chosen language has no face, its texts would be boxes: the game shows English instead,
// keeps the stored choice (a face installed later is used at the next start) and says so once, on
// the data notice, as soon as no logo or loading card covers the screen.
class LanguageMgr : public engine::Component {
public:
    std::string folder;  // where the catalogues are; set with the scene
    void awake() override;
    void update() override;

    static constexpr const char* kNoFaceTitle = "Font Missing";

private:
    void showNoFaceNotice();

    int shown_ = -1;
    int faceMissing_ = 0;       // the index of a language without a face, until the notice shows
    bool noticeShown_ = false;  // once a run
};
