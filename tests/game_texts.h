// game_texts.h -- the game's messages that the tests wait for, spelt as the game spells them.
#pragma once

#include <string>

const std::string kGoodbye = " Das Programm wird jetzt mit einer belibigen Taste beendet. . .";
const std::string kNewHighScore = "Highscore geknackt ;)";
const std::string kRestartPrompt = "Mit ESC beenden, Taste zum Neustart..";
