#pragma once

// The judgement of one reading of a reference supplier document (tests/data/reference) against the
// reading a careful person made of it, by the rules of the document's set (each set's README):
// sets 1–3 judge strictly, a document is exact or not; sets 4–6 tell apart a fault that the review
// shows before posting (a doubt on its line, a warning, the sums check, an unexplained figure)
// from one nothing shows.

#include <QStringList>

#include <vector>

#include "app/base/json.h"

enum class RefVerdict { Exact, Inexact, Shown, Silent, Refused };

const char* ref_verdict_name(RefVerdict v);

struct RefJudgement {
    RefVerdict verdict = RefVerdict::Exact;
    QStringList faults;  // what differs, each with what shows it where the set tells
};

// `got` is the reading as parse_probe prints it ({"error": …} for a refusal).
RefJudgement judge_reference(int set, const malvek::Json& expected, const malvek::Json& got);

struct RefDoc {
    int set = 0;
    QString id;  // "set-N/<stem>" (set 1: "set-1/<file name>")
    QString path;
    QString expected;
};

// Every document of the sets under `root`, in set and name order.
std::vector<RefDoc> reference_documents(const QString& root);

// The document read as an import reads it, judged against its expected reading.
RefJudgement judge_document(const RefDoc& doc);
