#pragma once
// The game state the save formats read, bound in the app layer (app/PersistLinks.cpp): the save
// formats sit below the game and cannot reach ClsData themselves.
namespace persistlinks {

bool cipherOn();  // ClsData::G_EncryptFlag

}  // namespace persistlinks
