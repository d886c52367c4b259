#pragma once
// The cipher key every fuzz target runs under, and the seed lines in fuzz/corpus were made with.
#include "persist/BuildConfig.h"
#include "game/ClsData.h"

inline bool setUpFuzzKey() {
    BuildConfig config;
    config.cipherKeyText = "FuzzKeyTextAbcde";
    BuildConfig::setCurrent(config);
    ClsData::G_EncryptFlag = true;
    return true;
}
