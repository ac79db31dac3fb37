/*
 * Chooses the line routine for a source's setting: a single digit from 1 to 6 makes a
 * HeadingRoutines, a name found in the format table makes that format's routine, and other values
 * give null. The check for known routines uses the same two tests as the making, so both agree on
 * each value.
 */
#include "LineRoutines.h"

#include "AminetRoutine.h"
#include "CpanRoutine.h"
#include "FilesBbsRoutine.h"
#include "HeadingRoutines.h"
#include "LsLrRoutine.h"
#include "MasterIndexRoutine.h"

#include <functional>
#include <vector>

namespace tarnwick {

namespace {

using Make = std::function<std::unique_ptr<LineRoutine>(CatalogueWriter &, const ListingContext &)>;

template <class Routine>
Make make()
{
    // A ListingRoutine keeps both references, so the writer and the context must outlive what is
    // made.
    return [](CatalogueWriter &writer, const ListingContext &context) {
        return std::make_unique<Routine>(writer, context);
    };
}

struct Format {
    QLatin1StringView name;
    Make make;
};

const std::vector<Format> &formats()
{
    // Built at the first call and kept to the program's end, so the pointers formatOf() returns
    // stay valid.
    static const std::vector<Format> all{
        {QLatin1StringView("ls-lR"), make<LsLrRoutine>()},
        {QLatin1StringView("aminet"), make<AminetRoutine>()},
        {QLatin1StringView("master-index"), make<MasterIndexRoutine>()},
        {QLatin1StringView("cpan"), make<CpanRoutine>()},
        {QLatin1StringView("files.bbs"), make<FilesBbsRoutine>()},
    };
    return all;
}

bool isSpecified(const QString &routine)
{
    // The size is tested first, since an empty text has no routine[0]; "7" and "12" both fail.
    return routine.size() == 1 && routine[0] >= u'1' && routine[0] <= u'6';
}

const Format *formatOf(const QString &routine)
{
    for (const Format &format : formats())
        if (routine.compare(format.name, Qt::CaseInsensitive) == 0)
            return &format;
    return nullptr;
}

} // namespace

std::unique_ptr<LineRoutine> makeLineRoutine(const QString &routine, CatalogueWriter &writer,
                                             const ListingContext &context)
{
    if (isSpecified(routine))
        return std::make_unique<HeadingRoutines>(writer, context, routine);
    if (const Format *format = formatOf(routine))
        return format->make(writer, context);
    return nullptr;
}

bool isKnownLineRoutine(const QString &routine)
{
    return isSpecified(routine) || formatOf(routine) != nullptr;
}

} // namespace tarnwick
