// The pack the core tests run against (ScenePack.cpp), for tests that open
// another pack for a while and must put this one back.
#pragma once

const char* ScenePackPath();
// Its canyon file, for tests that build packs of their own around it.
const char* SceneCanyonText();
// Its pterodactyl model, likewise.
const char* ScenePteroText();
// Its camera path, likewise.
const char* SceneCameraText();
