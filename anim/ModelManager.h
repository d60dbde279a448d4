// CModelManager: the scene director's model cache. Each model file is loaded
// once; callers get its index and read the model from m_Models. Indices stay
// valid until Clear.
#pragma once

#include <string>
#include <vector>

class CModel;
class ISys;

class CModelManager
{
public:
    CModelManager();
    ~CModelManager();
    CModelManager(const CModelManager&) = delete;
    CModelManager& operator=(const CModelManager&) = delete;

    // The index of the model loaded from name (ASCII case aside), loading it
    // on first use; -1 when sys or name is null or the load fails. A failed
    // load is not remembered, so the next call tries again.
    int ModelIndex(const char* name, ISys* sys);
    // Done and delete every model; both lists become empty.
    void Clear();

    std::vector<std::string> m_Names;
    std::vector<CModel*> m_Models;  // owned; entry i was loaded from m_Names[i]
};
