/*
 * Ranks the network's outputs by their share of the total, then names a gesture only if the leader
 * is clear. The decision reads nothing but the ranking, so one left at its defaults gives -1.
 */
#include "GestureDecision.h"

#include <cmath>

namespace brivel {

GestureRanking RankGestureOutputs(const GestureOutputs& outputs) {
    GestureRanking ranking;
    float sum = 0.0f;
    for (float value : outputs) sum += value;
    // Outputs that all underflowed to 0 (or worse) rank nothing: no share can be computed.
    if (!(sum > 0.0f) || !std::isfinite(sum)) return ranking;
    GestureOutputs remaining = outputs;
    for (std::size_t place = 0; place < ranking.index.size(); ++place) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < remaining.size(); ++i)
            if (remaining[i] > remaining[best]) best = i;
        ranking.index[place] = static_cast<int>(best);
        ranking.share[place] = remaining[best] / sum;
        // Zero takes this output out of the next rounds, since the logistic function gives no
        // negative values.
        remaining[best] = 0.0f;
    }
    return ranking;
}

int DecideGesture(const GestureRanking& ranking) {
    const float best = ranking.share[0];
    const float second = ranking.share[1];
    // Shares 0.5 and 0.2 pass; 0.4 and 0.2 fail on the lead.
    if (ranking.index[0] >= 0 && best > kGestureMinimumShare && best - second > kGestureMinimumLead)
        return ranking.index[0];
    return -1;
}

}  // namespace brivel
