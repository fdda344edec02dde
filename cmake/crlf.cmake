# crlf.cmake -- copies a text file with Windows line ends, for the zip a Windows player opens in
# Notepad, which older Windows shows as one long line when the lines end in LF alone.
#   cmake -D FROM=<file> -D TO=<file> -P crlf.cmake
file(READ "${FROM}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${TO}" "${text}")
