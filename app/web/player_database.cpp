// The music player's base class refers to AdPlug's database of known songs,
// which lives beside the list of every player the library has. The show has
// one player and one song, so there is no database; defining it here keeps
// the other players out of the page.
#include <adplug/adplug.h>

CAdPlugDatabase* CAdPlug::database = nullptr;
