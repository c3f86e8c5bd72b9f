#pragma once
// Connected-area labelling of a grid map: every cell whose value lies in a range gets a label
// number, neighbouring labelled cells (left, up, and the upper diagonals when an orthogonal
// cell beside them is in range too) share an area, and each area's root label holds its cell
// count and bounding rectangle. The trap detector uses it to find floor apart from the robot's.
//
// Record i of the list holds label number i + 1. Labels are joined by pointing a label's link
// at a smaller one; following the links ends at the area's root (GetIDConverged).
#include <cstdint>
#include <vector>

#include "library/geometry_types.h"

struct PlanCellSpan_t;

class CGridMap;

constexpr int LABEL_SAMPLE_COUNT = 30;

struct Label_t {
    int32_t nLinkID;         // the label this one is joined to; its own number on a root
    int32_t nCellCount;      // cells of this label
    int32_t nAreaCellCount;  // on a root after merging: the cells of its whole area; else 0
    XYInt32_t stSamplePos[LABEL_SAMPLE_COUNT];  // the first cells of this label, in scan order
    Rectangular_t stRect;  // this label's cells; on a root after merging, its whole area's
};
static_assert(sizeof(Label_t) == 268, "Label_t is 268 bytes");

class CLabeling {
public:
    static constexpr int LIST_STEP = 20;

    explicit CLabeling(CGridMap* sourceMap);
    virtual ~CLabeling();
    CLabeling(const CLabeling&) = delete;
    CLabeling& operator=(const CLabeling&) = delete;

    // Empty list of 20 records, count 0, labelled map cleared.
    int Initialize();
    void SetGridMap(CGridMap* sourceMap);

    // Labels the cells of the source map whose value v has low <= v <= high and v != -1,
    // visiting the map's cells row by row from the top, each row from the left (cell centres).
    // Returns the number of labels, roots and joined ones together. The map is read row by row
    // into arrays, where its cell edge is the neighbour step; otherwise as DoLabelingCellByCell.
    int DoLabeling(const int& high, const int& low);
    // The same labelling with every cell and neighbour looked up in the maps on its own.
    int DoLabelingCellByCell(const int& high, const int& low);

    int GetLabelCount() const { return m_nLabelCount; }
    Label_t* GetLabelList() { return m_vecLabels.data(); }
    // Label numbers by cell; 0 where no cell was labelled. Wide cells hold any number of labels.
    CGridMap* GetLabeledMap() { return m_poLabeledMap; }
    // The root label of `labelNumber`; -1 for a number below 1 or above the label count.
    int GetIDConverged(int labelNumber) const;
    static int GetIDConverged(const Label_t* list, int labelCount, int labelNumber);

    // The steps of DoLabeling.
    // The source value at `pos`, or -1 outside the range.
    int CheckGridMapCell(const XYInt32_t& pos, const int& high, const int& low);
    // From the values of the left, up-left, up, up-right and right cells (-1 outside the range),
    // notes the labels of the first four that count into `neighbourLabels` (0 for the others)
    // and returns the smallest root among them, or 0 when none is labelled.
    int GetNeighborIDMin(const int* rangeValues, int* neighbourLabels, const XYInt32_t& pos);
    // A new label without `minLink`; otherwise joins every noted label's area to root `minLink`.
    // Returns the record index of the cell's label.
    int IndexDecision(const int& minLink, const int* neighbourLabels);
    void SetLabeledPos(const XYInt32_t& pos, const int& index);
    // Grows the list by 20 records when every record is in use.
    void ReallocateList();
    // Adds every label's cells and rectangle to its root.
    void MergeConnectionInfo();

private:
    void ResetList();
    bool CanLabelByRows(const PlanCellSpan_t& span);
    void LabelByRows(const PlanCellSpan_t& span, const int& high, const int& low);
    void LabelCellByCell(const PlanCellSpan_t& span, const int& high, const int& low);
    // SetLabeledPos without the write into the labelled map: the label's cells, samples and rectangle.
    void NoteLabeledPos(const XYInt32_t& pos, int index);
    // GetNeighborIDMin on the labels read at the first four neighbours.
    int NoteNeighbourLabels(const int* rangeValues, const int* readLabels, int* neighbourLabels) const;

    int m_nLabelCount;
    int m_nListCapacity;
    std::vector<Label_t> m_vecLabels;
    CGridMap* m_poLabeledMap;
    CGridMap* m_poSourceMap;
};
