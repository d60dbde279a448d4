// The model cache: one CModel per file name, compared ignoring ASCII case.
#include "anim/ModelManager.h"

#include "anim/Model.h"

#include <strings.h>

CModelManager::CModelManager() {}

CModelManager::~CModelManager()
{
    Clear();
}

int CModelManager::ModelIndex(const char* name, ISys* sys)
{
    if (!sys || !name)
        return -1;
    // The position found in m_Names serves directly as the model's index, since both lists grow
    // and empty together.
    for (size_t i = 0; i < m_Names.size(); ++i)
        if (strcasecmp(m_Names[i].c_str(), name) == 0)
            return static_cast<int>(i);

    CModel* model = new CModel();
    if (!model->Load(name, sys))
    {
        // Neither list has been touched yet, so a failed load leaves no gap and shifts no index
        // already handed out.
        delete model;
        return -1;
    }
    m_Names.push_back(name);
    m_Models.push_back(model);
    return static_cast<int>(m_Models.size()) - 1;
}

void CModelManager::Clear()
{
    for (CModel* model : m_Models)
    {
        model->Done();
        delete model;
    }
    m_Models.clear();
    m_Names.clear();
}
