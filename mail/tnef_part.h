#pragma once

#include "mail/gmime_objects.h"

// Which MIME parts of a message hold a TNEF stream. Outlook labels them
// application/ms-tnef; gateways and older mail programs relabel them as
// application/octet-stream or keep only the name (winmail.dat, win.dat,
// ATT00001.dat), so for those the decoded bytes decide.

// The part's content with its transfer encoding undone, read through a
// stream of its own (the part's stays where it is); null without content.
GObjectRef<GMimeStream> DecodedContent(GMimePart* part);

// Whether the part's declared type is one of TNEF's own.
bool HasTnefContentType(GMimeObject* part);

// Whether the part's name is one TNEF streams travel under: winmail.dat,
// win.dat or ATT*.dat, compared without regard to case.
bool HasTnefPartName(const char* name);

// Whether the part's decoded content begins with the TNEF signature.
bool StartsWithTnefSignature(GMimePart* part);

// Whether the leaf part holds a TNEF stream: TNEF's own type, or a TNEF
// name or application/octet-stream with the signature in its bytes.
bool IsTnefPart(GMimeObject* object);
