// The text normaliser of the engine's front end: CP949 text in 300-byte buffers rewritten into
// text the language processor reads (numbers, symbols, emoticons and English spelt out,
// commas and sentence ends inserted).
#pragma once

// Character classes and code types of CP949 text.
char check_type(char c);
char GetPrepCode(char c);
int PREIS2BYTECODE(char src);
int designs(const char* text, int i);
// 0 KS X 1001 syllable, 1 KS X 1001 Hanja, 3 CP949 extension syllable, 2 anything else.
int get_codetype(unsigned short code);
int vw_strcasecmp(const char* s1, const char* s2);
int SIZECHECK(const char* in, int size);
int getLenEng(const char* src, int i);
// May overwrite a lead byte left at the end of the text with a blank.
int getLenHan(char* src, int i);

// Sentence-end and comma rules, in place on a text in a 300-byte buffer.
void ProcessSentEnd_Char(char* src);
void ProcessSmile(char* src);
void ProcessFirstWord(char* src);
void ProcessSentEbook(char* src);
void ProcessSentEnd(char* src);
int FindFirst(const char* txt, int pos);
int FindLast(const char* txt, int pos);

// Numbers, dates, clock times and phone numbers.
int read_Number(char* tmp_eng, char* tmp_Num);
char getLenNum(const char* src, int i);
int getLenN(const char* src, int i);
int is_OrdiNAL(const char* ordinal_tmp, int nLenReturn, const char* num_buf);
int is_CardiNAL(const char* ordinal_tmp, int nLenReturn, const char* num_buf);
int read_OrdiNAL(int ordinal_flag, int nLenReturn, int i, const char* num_buf, int buf_cnt, char* tmp_Num);
int read_Cardinal(int num_cnt, int nLenReturn, int i, const char* num_buf, int buf_cnt, const char* src_tmp,
                  char* tmp_Num);
int read_SingleLetter(int single_flag, int num_cnt, int nLenReturn, int i, const char* num_buf, int buf_cnt,
                      const char* src_tmp, char* tmp_Num);
int read_Time(int c_flag, int nLenReturn, int i, const char* src_tmp, int buf_cnt, char* tmp_Num);
int readDateFormat(char* strIn, char* strOut);
int readPhoneNumberFormat(char* strIn, char* strOut);

// Emoticons, symbols and English words.
int read_Emoticon(char* tmp, char* tmp_out);
int read_Special(char* tmp_out, char* tmp_special);
int read_twoSpecial(char* tmp_special, char* tmp_twoSpecial);
int read_English(char* tmp_twoSpecial, char* tmp_eng);

// The driver. g_INIT_MODE is the engine's text mode (6 for the free-text play entry).
extern unsigned char g_INIT_MODE;
int Preprocess(char* tmp_in, char* tmp_out);
int Check_PreFlag(const char* tmp_in);
int do_Read(const char* tmp_out);
int PreIsHangul(const char* InText, int* inidx, int* outidx);
int PreIsBlank(const char* InText, int* inidx, int* inidx2, int* outidx);
int ISEXTRA2(char* src);
int ISEXTRA3(char* src);
int preprocessName(char* strIn, char* strOut);
int readExtraPron(char* strIn, char* strOut);
int Spacing_NUM_ALPHA_before_HAN(char* sztxt);
void ProcessExString(char* src);
