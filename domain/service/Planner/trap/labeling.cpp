/*
 * Labels the cells whose value lies in a range in one scan from the top left, then adds up the
 * cells of joined labels. For each cell the scan takes the smallest root among the neighbours
 * labelled so far, or opens a new label, and points the other neighbours' labels at that root.
 * Scanning over arrays and scanning through the maps share these decisions and differ in how cells
 * are looked up and labels stored. Links can change until the scan ends, so the merge has to come
 * after it, once per scan.
 */
#include "Planner/trap/labeling.h"

#include "Planner/aides/plan_aide_for_common.h"
#include "Planner/trap/cell_raster.h"
#include "library/grid_map.h"

namespace {

// The neighbours read for each cell: left, up-left, up, up-right, right.
constexpr int kNeighbourCount = 5;
// The labelled neighbours come first in kNeighbourDirections, so a loop over them just stops
// before the right one.
constexpr int kLabelledNeighbourCount = 4;  // the right one is not labelled yet
constexpr signed char kNeighbourDirections[kNeighbourCount] = {
    eDIRECTION_LEFT, eDIRECTION_UP_LEFT, eDIRECTION_UP, eDIRECTION_UP_RIGHT, eDIRECTION_RIGHT};
// Positions in kNeighbourDirections; the steps in LabelByRows must keep this order too.
enum { eLEFT = 0, eUP_LEFT = 1, eUP = 2, eUP_RIGHT = 3, eRIGHT = 4 };
constexpr int kOutOfRange = -1;

// The upper limit comes before the lower one. With 7 and 2, the value 7 passes and 8 gives -1. A
// cell holding -1 is refused even if the range spans it, because it could not be told from the
// out-of-range result.
int RangeValue(int value, int high, int low) {
    return value >= low && value <= high && value != kOutOfRange ? value : kOutOfRange;
}

// Label numbers go in 4-byte cells, so that no count of labels overflows them.
CGridMap* NewLabeledMap(CGridMap* source) {
    if (source != nullptr && source->GetGridMapInfo() != nullptr)
        return new CGridMap(source, CGridMap::eGRIDMAP_CELL_4BYTE);
    return new CGridMap(CGridMap::eGRIDMAP_CELL_4BYTE);
}

}  // namespace

// The labelled map is built from the parameter because m_poSourceMap is declared after it and is
// not set yet at that point.
CLabeling::CLabeling(CGridMap* sourceMap)
    : m_nLabelCount(0),
      m_nListCapacity(0),
      m_poLabeledMap(NewLabeledMap(sourceMap)),
      m_poSourceMap(sourceMap) {
    ResetList();
}

// Only the labelled map is owned; the source map stays with the caller and must outlive its use
// here.
CLabeling::~CLabeling() {
    delete m_poLabeledMap;
}

void CLabeling::ResetList() {
    m_nListCapacity = LIST_STEP;
    // Overwrites the old records as well, so no link, count or rectangle of an earlier run
    // survives.
    m_vecLabels.assign(static_cast<size_t>(m_nListCapacity), Label_t{});
    m_nLabelCount = 0;
}

int CLabeling::Initialize() {
    ResetList();
    m_poLabeledMap->ClearMap();
    return 0;
}

// Replaces the labelled map, so a pointer obtained earlier from GetLabeledMap is no longer valid.
void CLabeling::SetGridMap(CGridMap* sourceMap) {
    m_poSourceMap = sourceMap;
    delete m_poLabeledMap;
    m_poLabeledMap = NewLabeledMap(sourceMap);
    Initialize();
}

int CLabeling::DoLabeling(const int& high, const int& low) {
    // Comes before the null check, so that without a source map the result is an empty list and
    // not the previous one.
    Initialize();
    if (m_poSourceMap == nullptr)
        return 0;
    const PlanCellSpan_t stSpan = CPlanAideForCommon::GetMapCellSpan(m_poSourceMap);
    if (CanLabelByRows(stSpan))
        LabelByRows(stSpan, high, low);
    else
        LabelCellByCell(stSpan, high, low);
    MergeConnectionInfo();
    return m_nLabelCount;
}

int CLabeling::DoLabelingCellByCell(const int& high, const int& low) {
    Initialize();
    if (m_poSourceMap == nullptr)
        return 0;
    LabelCellByCell(CPlanAideForCommon::GetMapCellSpan(m_poSourceMap), high, low);
    MergeConnectionInfo();
    return m_nLabelCount;
}

// The neighbours are read one neighbour step away; in arrays of the map's cells that is one
// index step only where the step is the cell edge. The labelled map must place the labels where
// the source map has its cells.
bool CLabeling::CanLabelByRows(const PlanCellSpan_t& span) {
    const GridMapInfo_t* pstSource = m_poSourceMap->GetGridMapInfo();
    const GridMapInfo_t* pstLabels = m_poLabeledMap->GetGridMapInfo();
    return span.nCellMM == CPlanAideForCommon::NEIGHBOR_STEP_MM && pstSource != nullptr &&
           pstLabels != nullptr && pstSource->nSzCellmm == pstLabels->nSzCellmm &&
           pstSource->nDimCellInNode == pstLabels->nDimCellInNode &&
           pstSource->nDimSzLUT == pstLabels->nDimSzLUT && pstSource->nMaxSizeNode == pstLabels->nMaxSizeNode;
}

void CLabeling::LabelByRows(const PlanCellSpan_t& span, const int& high, const int& low) {
    CCellRaster oSource;
    CCellRaster oLabels;
    oSource.Read(m_poSourceMap, span);
    // Cleared with the same span, the label array has the same stride and indices as the source
    // array, so anSteps serves both.
    oLabels.Clear(span);
    const int nUp = oSource.Stride();
    const int anSteps[kNeighbourCount] = {-1, nUp - 1, nUp, nUp + 1, 1};
    oSource.ForEachCellFromTop([&](int i, XYInt32_t p) {
        // IndexDecision may open one label per cell, so one check per cell keeps a free record
        // ready for it.
        ReallocateList();
        if (RangeValue(oSource[i], high, low) == kOutOfRange)
            return;
        int anValues[kNeighbourCount];
        for (int k = 0; k < kNeighbourCount; ++k)
            anValues[k] = RangeValue(oSource[i + anSteps[k]], high, low);
        int anRead[kLabelledNeighbourCount];
        // Border cells have label 0 and so never join anything, even if the range includes the 0
        // read off the map.
        for (int k = 0; k < kLabelledNeighbourCount; ++k)
            anRead[k] = oLabels[i + anSteps[k]];
        int anLabels[kLabelledNeighbourCount];
        const int nIndex = IndexDecision(NoteNeighbourLabels(anValues, anRead, anLabels), anLabels);
        // The label must be stored before the next cell is visited, which reads it as its left
        // neighbour.
        if (nIndex >= 0 && nIndex < m_nLabelCount)
            oLabels[i] = nIndex + 1;
        NoteLabeledPos(p, nIndex);
    });
    // The labels go into the map row by row in the order of the scan, as cell writes would.
    for (int row = span.nRows - 1; row >= 0; --row)
        m_poLabeledMap->SetRowValues(span.Centre(0, row), span.nCols, &oLabels[oLabels.Index(0, row)]);
}

void CLabeling::LabelCellByCell(const PlanCellSpan_t& span, const int& high, const int& low) {
    const CPlanAideForCommon oAide;
    for (int row = span.nRows - 1; row >= 0; --row) {
        for (int col = 0; col < span.nCols; ++col) {
            ReallocateList();
            const XYInt32_t p = span.Centre(col, row);
            if (CheckGridMapCell(p, high, low) == kOutOfRange)
                continue;
            int anValues[kNeighbourCount];
            for (int k = 0; k < kNeighbourCount; ++k)
                anValues[k] =
                    CheckGridMapCell(oAide.GetNeighborCellPos(p, kNeighbourDirections[k]), high, low);
            int anLabels[kLabelledNeighbourCount];
            const int nMin = GetNeighborIDMin(anValues, anLabels, p);
            // Writes the label into the map at once, because GetNeighborIDMin reads it back there
            // for the following cells.
            SetLabeledPos(p, IndexDecision(nMin, anLabels));
        }
    }
}

int CLabeling::GetIDConverged(int labelNumber) const {
    return GetIDConverged(m_vecLabels.data(), m_nLabelCount, labelNumber);
}

// Links only point at smaller numbers; the step bound keeps a damaged list from looping.
int CLabeling::GetIDConverged(const Label_t* list, int labelCount, int labelNumber) {
    // Number 0, the mark of an unlabelled cell, ends here too and gives -1.
    if (list == nullptr || labelNumber < 1 || labelNumber > labelCount)
        return -1;
    int nLabel = labelNumber;
    // With the links 1, 1, 2 for labels 1 to 3, label 3 leads to 2, then to 1, which points at
    // itself and is the root. A link outside the list ends the walk at the label reached.
    for (int nStep = 0; nStep < labelCount; ++nStep) {
        const int nLink = list[nLabel - 1].nLinkID;
        if (nLink == nLabel || nLink < 1 || nLink > labelCount)
            return nLabel;
        nLabel = nLink;
    }
    return nLabel;
}

int CLabeling::CheckGridMapCell(const XYInt32_t& pos, const int& high, const int& low) {
    return RangeValue(m_poSourceMap == nullptr ? 0 : m_poSourceMap->GetCellValue(pos), high, low);
}

int CLabeling::GetNeighborIDMin(const int* rangeValues, int* neighbourLabels, const XYInt32_t& pos) {
    const CPlanAideForCommon oAide;
    int anRead[kLabelledNeighbourCount];
    // Neighbours out of range are not looked up; NoteNeighbourLabels skips them whatever was read.
    for (int k = 0; k < kLabelledNeighbourCount; ++k)
        anRead[k] =
            rangeValues[k] == kOutOfRange
                ? 0
                : m_poLabeledMap->GetCellValue(oAide.GetNeighborCellPos(pos, kNeighbourDirections[k]));
    return NoteNeighbourLabels(rangeValues, anRead, neighbourLabels);
}

int CLabeling::NoteNeighbourLabels(const int* rangeValues, const int* readLabels,
                                   int* neighbourLabels) const {
    // Label numbers start at 1, which leaves 0 free to mean that no labelled neighbour was found.
    int nMin = 0;
    for (int k = 0; k < kLabelledNeighbourCount; ++k) {
        neighbourLabels[k] = 0;
        if (rangeValues[k] == kOutOfRange)
            continue;
        // A diagonal neighbour joins only through an orthogonal cell beside it.
        if (k == eUP_LEFT && rangeValues[eLEFT] == kOutOfRange && rangeValues[eUP] == kOutOfRange)
            continue;
        // The right cell has no label yet, but its value is enough: once scanned, it will touch
        // both this cell and the one above it.
        if (k == eUP_RIGHT && rangeValues[eUP] == kOutOfRange && rangeValues[eRIGHT] == kOutOfRange)
            continue;
        const int nLabel = readLabels[k];
        if (nLabel <= 0)
            continue;
        // The label as read is noted while its root goes into the minimum, because IndexDecision
        // has to relink both.
        neighbourLabels[k] = nLabel;
        const int nRoot = GetIDConverged(nLabel);
        if (nMin == 0 || nRoot < nMin)
            nMin = nRoot;
    }
    return nMin;
}

// Joining roots, not just the neighbours' own links, keeps every label of both areas on one
// root: an area whose labels were linked in a chain is never split.
int CLabeling::IndexDecision(const int& minLink, const int* neighbourLabels) {
    // A new label points at itself and is a root. With two labels in use, record 2 becomes label 3
    // and index 2 is returned.
    if (minLink <= 0) {
        Label_t& stNew = m_vecLabels[static_cast<size_t>(m_nLabelCount)];
        ++m_nLabelCount;
        stNew.nLinkID = m_nLabelCount;
        return m_nLabelCount - 1;
    }
    for (int k = 0; k < kLabelledNeighbourCount; ++k) {
        const int nLabel = neighbourLabels[k];
        if (nLabel <= 0)
            continue;
        // The root is looked up before any link changes. If label 3 links to root 2 and minLink is
        // 1, records 2 and 3 both end up pointing at 1, and other labels that lead to 2 follow
        // along.
        const int nRoot = GetIDConverged(nLabel);
        for (int nJoined : {nRoot, nLabel}) {
            Label_t& stRecord = m_vecLabels[static_cast<size_t>(nJoined - 1)];
            // Links are only ever lowered, which rules out loops between labels.
            if (stRecord.nLinkID > minLink)
                stRecord.nLinkID = minLink;
        }
    }
    // The cell takes the root's number, which can differ from that of the neighbours it touches.
    return minLink - 1;
}

void CLabeling::SetLabeledPos(const XYInt32_t& pos, const int& index) {
    if (index < 0 || index >= m_nLabelCount)
        return;
    m_poLabeledMap->SetCellValue(pos, index + 1);
    NoteLabeledPos(pos, index);
}

void CLabeling::NoteLabeledPos(const XYInt32_t& pos, int index) {
    if (index < 0 || index >= m_nLabelCount)
        return;
    Label_t& stRecord = m_vecLabels[static_cast<size_t>(index)];
    // The count doubles as the next free sample slot until the samples are full; later cells still
    // count and widen the rectangle.
    if (stRecord.nCellCount < LABEL_SAMPLE_COUNT)
        stRecord.stSamplePos[stRecord.nCellCount] = pos;
    CPlanAideForCommon().RectIncludePos(stRecord.stRect, pos);
    ++stRecord.nCellCount;
}

void CLabeling::ReallocateList() {
    if (m_nLabelCount < m_nListCapacity)
        return;
    // Resizing may move the records, so pointers and references into the list must not be kept
    // across this call.
    m_nListCapacity = m_nLabelCount + LIST_STEP;
    m_vecLabels.resize(static_cast<size_t>(m_nListCapacity), Label_t{});
}

// Each record, a root's own included, is added to its root. Labels with 7, 3 and 2 cells on one
// root give that root an nAreaCellCount of 12. A second run over the same list would double the
// counts.
void CLabeling::MergeConnectionInfo() {
    const CPlanAideForCommon oAide;
    for (int i = 0; i < m_nLabelCount; ++i) {
        const int nRoot = GetIDConverged(i + 1);
        Label_t& stRoot = m_vecLabels[static_cast<size_t>(nRoot - 1)];
        const Label_t& stRecord = m_vecLabels[static_cast<size_t>(i)];
        stRoot.nAreaCellCount += stRecord.nCellCount;
        oAide.MergeRects(stRoot.stRect, stRecord.stRect);
    }
}
