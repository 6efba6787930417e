#pragma once
// How interface pointers cross a connection: the sending side writes a reference to the object (a
// new export of a local object, or the receiver's own object coming home) and the receiving side
// turns it into a pointer it holds one reference on (a proxy, or the object itself).

#include "platform/com/remote/wire.h"
#include "platform/com/unknown.h"

namespace platform {

class Marshaller {
  public:
    // A null pointer travels as null. The object must answer `iid`.
    virtual void WriteInterface(Writer& out, IUnknown* object, REFIID iid) = 0;
    // *object := a pointer to interface iid holding one reference, or null; false when the bytes
    // are bad or no pointer could be made (no reference is then left behind).
    virtual bool ReadInterface(Reader& in, REFIID iid, void** object) = 0;

  protected:
    ~Marshaller() = default;
};

}  // namespace platform
