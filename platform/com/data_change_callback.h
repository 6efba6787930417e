#pragma once
// IOPCDataCallback for a client that only subscribes: the answers to asynchronous reads, writes and
// cancels, which it never asks for, are taken and dropped. The client writes OnDataChange.

#include "platform/com/opc_io_interfaces.h"

namespace platform {

struct DataChangeCallback : IOPCDataCallback {
    HRESULT OnReadComplete(DWORD, OPCHANDLE, HRESULT, HRESULT, DWORD, OPCHANDLE*, VARIANT*, WORD*, FILETIME*,
                           HRESULT*) override {
        return S_OK;
    }
    HRESULT OnWriteComplete(DWORD, OPCHANDLE, HRESULT, DWORD, OPCHANDLE*, HRESULT*) override { return S_OK; }
    HRESULT OnCancelComplete(DWORD, OPCHANDLE) override { return S_OK; }

  protected:
    ~DataChangeCallback() = default;
};

}  // namespace platform
