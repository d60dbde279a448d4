// The frame's composition: sky, fog ring and the scene objects in order, or
// the error picture while the scene is not initialised; and the switch to
// and from screen-space drawing.
#include "core/Drawer.h"

#include "core/Sky.h"

#include <GL/gl.h>

// What the sky and ring hand on to the objects drawn after them: the
// camera's matrices (model-view current), unit 0 active with the sky bound,
// unit 1 with the cloud layer bound in GL_DECAL, the enable flags as they were
// before the sky (each later drawer enables the texturing it needs); with fog
// on, the current colour (0.7, 0.7, 0.7, 0), the blend function (SRC_ALPHA,
// ONE_MINUS_SRC_ALPHA) with blending off, and GL_FOG enabled; with fog off,
// the current colour white.
void CDrawer::DrawScene()
{
    if (!m_bInitialized)
    {
        _DrawErrorPicture();
        return;
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SetupMatrices();

    DrawSkyCone(m_vEye, SkyPhases(m_dFilteredTime), m_nSkyTexture, m_nFogTexture);
    if (m_Config.m_nFog)
    {
        DrawFogRing(m_vEye);
        glEnable(GL_FOG);  // parameters set by Init
    }

    m_Terrain.Draw();
    DrawPteros();

    if (m_Config.m_nFog)
        glDisable(GL_FOG);

    DrawFlare();
}

// "textures/err.png", first row at the top, on x 0.2-0.8, y 0.3-0.7 of the
// viewport on black. Asked of the registry every frame; without the picture
// the rectangle is plain white.
void CDrawer::_DrawErrorPicture()
{
    unsigned int texture = LoadTexture("textures/err.png", true);
    glClearDepth(1.0);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_DITHER);
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glColor3f(1.0f, 1.0f, 1.0f);

    Set2D();
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(0.2f, 0.3f, 0.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(0.2f, 0.7f, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(0.8f, 0.7f, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(0.8f, 0.3f, 0.0f);
    glEnd();
    Restore3D();
}

void CDrawer::Set2D()
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -2, 2);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void CDrawer::Restore3D()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
