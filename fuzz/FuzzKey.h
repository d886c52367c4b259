#pragma once
// The cipher key every fuzz target runs under, and the seed lines in fuzz/corpus were made with.
#include "persist/BuildConfig.h"
#include "game/ClsData.h"

// The save-line cipher switch the fuzz targets pass: on, as the game ships.
inline constexpr bool kCipherOn = true;

inline bool setUpFuzzKey() {
    persist::BuildConfig config;
    config.cipherKeyText = "FuzzKeyTextAbcde";
    persist::BuildConfig::setCurrent(config);
    ClsData::G_EncryptFlag = true;
    return true;
}
