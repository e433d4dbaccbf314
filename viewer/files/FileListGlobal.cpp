/*
 * Builds the shared list on first use, its pattern source set before any caller sees it.
 */
#include "DirManager.h"

#include "FormatFilters.h"

namespace brivel {

CDirManager& TheDirManager() {
    static CDirManager manager = [] {
        CDirManager list;
        list.patternList = [] { return PatternList(); };
        return list;
    }();
    return manager;
}

}  // namespace brivel
