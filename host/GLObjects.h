// How many texture and buffer objects the current OpenGL context holds: a
// fresh name is above every name given out so far, and each one below it
// is asked about. For leak checks and the resource report, not for frames.
#pragma once

int LiveTextures();
int LiveBuffers();
