#include "workfile/byte_stream.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace tram::workfile {

namespace {
std::string systemErrorText(int error) {
    return error != 0 ? std::string(std::strerror(error)) : std::string("Input/output error");
}
}  // namespace

std::size_t SpanSource::read(std::uint8_t* destination, std::size_t n) {
    if (status_ != StreamStatus::Good) return 0;
    std::uint64_t available = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    std::size_t taken = static_cast<std::size_t>(std::min<std::uint64_t>(n, available));
    if (taken > 0) std::memcpy(destination, bytes_.data() + position_, taken);
    position_ += taken;
    if (taken < n) status_ = StreamStatus::EndOfFile;
    return taken;
}

bool SpanSource::seek(std::uint64_t position) {
    if (status_ == StreamStatus::Failed) return false;
    position_ = position;
    status_ = StreamStatus::Good;
    return true;
}

FileSource::FileSource(std::FILE* file) : file_(file) {
    // The size is taken once, so that a count that cannot fit in the rest of
    // the file is refused before memory is given to it.
    long start = std::ftell(file_);
    if (start >= 0 && std::fseek(file_, 0, SEEK_END) == 0) {
        long end = std::ftell(file_);
        if (end >= 0) size_ = static_cast<std::uint64_t>(end);
        std::fseek(file_, start, SEEK_SET);
    }
    position_ = start >= 0 ? static_cast<std::uint64_t>(start) : 0;
}

std::size_t FileSource::read(std::uint8_t* destination, std::size_t n) {
    if (status_ != StreamStatus::Good) return 0;
    errno = 0;
    std::size_t taken = std::fread(destination, 1, n, file_);
    position_ += taken;
    if (taken < n) {
        if (std::ferror(file_)) {
            status_ = StreamStatus::Failed;
            errorText_ = systemErrorText(errno);
        } else {
            status_ = StreamStatus::EndOfFile;
        }
    }
    return taken;
}

bool FileSource::seek(std::uint64_t position) {
    if (status_ == StreamStatus::Failed) return false;
    // Past the end of the file there is nothing to read: stay put and let the
    // next read report the end, instead of relying on a seek the system may
    // refuse for huge offsets.
    if (size_ && position > *size_) {
        position_ = position;
        status_ = StreamStatus::EndOfFile;
        return true;
    }
    errno = 0;
    if (position > static_cast<std::uint64_t>(LONG_MAX) ||
        std::fseek(file_, static_cast<long>(position), SEEK_SET) != 0) {
        status_ = StreamStatus::Failed;
        errorText_ = systemErrorText(errno);
        return false;
    }
    position_ = position;
    status_ = StreamStatus::Good;
    return true;
}

bool MemorySink::write(const std::uint8_t* bytes, std::size_t n) {
    if (position_ + n > bytes_.size()) bytes_.resize(static_cast<std::size_t>(position_ + n));
    if (n > 0) std::memcpy(bytes_.data() + position_, bytes, n);
    position_ += n;
    return true;
}

bool MemorySink::seek(std::uint64_t position) {
    if (position > bytes_.size()) return false;
    position_ = position;
    return true;
}

void FileSink::fail() {
    failed_ = true;
    if (errorText_.empty()) errorText_ = systemErrorText(errno);
}

bool FileSink::write(const std::uint8_t* bytes, std::size_t n) {
    if (failed_) return false;
    if (n == 0) return true;  // an empty span may carry no address at all
    errno = 0;
    std::size_t written = std::fwrite(bytes, 1, n, file_);
    position_ += written;
    if (written < n || std::ferror(file_)) fail();
    return !failed_;
}

bool FileSink::seek(std::uint64_t position) {
    if (failed_) return false;
    errno = 0;
    if (position > static_cast<std::uint64_t>(LONG_MAX) ||
        std::fseek(file_, static_cast<long>(position), SEEK_SET) != 0) {
        fail();
        return false;
    }
    position_ = position;
    return true;
}

}  // namespace tram::workfile
