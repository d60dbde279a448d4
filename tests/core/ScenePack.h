// The pack the core tests run against (ScenePack.cpp), for tests that open
// another pack for a while and must put this one back; its texts are those
// of support/SceneTexts.h, for tests that build packs of their own around them.
#pragma once

#include "support/SceneTexts.h"

const char* ScenePackPath();
